// Registered messages and the posted-message queue: ids by name, delivery to receivers,
// posting from other threads.

#include "platform/MessageCodes.h"
#include "platform/MessageQueue.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>
#include <vector>

namespace {

// Every test starts and ends with an empty posted-message queue, so messages left by one test
// never reach the next, and every handler added through AddHandler is removed in TearDown even
// when an assertion stops the test early.
class MessageQueueTest : public ::testing::Test {
protected:
    void SetUp() override { TakePostedMessages(); }
    void TearDown() override
    {
        TakePostedMessages();
        for (int token : tokens)
            RemoveRegisteredMessageHandler(token);
    }
    // Keeps the token for TearDown and returns it, so a test can also remove the handler itself; a
    // second removal of the same token must then do no harm.
    int AddHandler(IMRegisteredMessageHandler handler)
    {
        int token = AddRegisteredMessageHandler(std::move(handler));
        tokens.push_back(token);
        return token;
    }
    std::vector<int> tokens;
};

using MessageQueueThreads = MessageQueueTest;

} // namespace

TEST_F(MessageQueueTest, RegisteredIdsAreStablePerName)
{
    const uint32_t play = RegisterWindowMessage(L"MessageQueueTest.PLAY");
    // Ids are handed out in order of first registration, so a new name gets the id after the
    // previous new one.
    const uint32_t stop = RegisterWindowMessage(L"MessageQueueTest.STOP");
    EXPECT_GE(play, IM_REGISTERED_MESSAGE_FIRST);
    EXPECT_EQ(stop, play + 1);
    EXPECT_EQ(RegisterWindowMessage(L"MessageQueueTest.PLAY"), play);
    // The first 21 characters are "MessageQueueTest.STOP", built at run time, so names are matched
    // by their text and not by where the string lives.
    EXPECT_EQ(RegisterWindowMessage(std::wstring(L"MessageQueueTest.STOPPED").substr(0, 21)), stop);
    EXPECT_EQ(RegisterWindowMessage(L""), 0u);
}

TEST_F(MessageQueueTest, PostedMessagesWaitForTheLoop)
{
    EXPECT_FALSE(HasPostedMessages());
    EXPECT_TRUE(PostWindowMessage(WM_USER + 1, 7, -3));
    EXPECT_TRUE(PostWindowMessage(WM_USER + 2, 8, 4));
    // Message 0 is refused and leaves the queue unchanged, so only two messages are taken below.
    EXPECT_FALSE(PostWindowMessage(0, 1, 1));
    EXPECT_TRUE(HasPostedMessages());
    // A zero timeout does not wait: it reports at once whether anything is queued.
    EXPECT_TRUE(WaitForPostedMessages(0));
    const std::vector<IMWindowMessage> expected { { WM_USER + 1, 7, -3 }, { WM_USER + 2, 8, 4 } };
    // Taking returns the messages in posting order and empties the queue, as the next two lines
    // check.
    EXPECT_EQ(TakePostedMessages(), expected);
    EXPECT_TRUE(TakePostedMessages().empty());
    EXPECT_FALSE(WaitForPostedMessages(0));
}

TEST_F(MessageQueueTest, AFullQueueRefusesInsteadOfGrowingForever)
{
    size_t accepted = 0;
    // The 20000 cap ends the loop even if the queue had no limit; the queue refuses from the
    // 10001st post on.
    while (PostWindowMessage(WM_USER, 0, 0) && accepted < 20000)
        ++accepted;
    EXPECT_EQ(accepted, 10000u);
    EXPECT_EQ(TakePostedMessages().size(), 10000u);
    // Once drained, the queue accepts posts again.
    EXPECT_TRUE(PostWindowMessage(WM_USER, 0, 0));
}

TEST_F(MessageQueueTest, ReceiversGetRegisteredMessagesInOrderOfAdding)
{
    const uint32_t label = RegisterWindowMessage(L"MessageQueueTest.LABEL");
    std::vector<std::string> log;
    int second = 0;
    AddHandler([&](const IMWindowMessage& m) {
        log.push_back("a" + std::to_string(m.wParam));
        // A receiver may remove another (or itself) while the dispatch runs.
        RemoveRegisteredMessageHandler(second);
    });
    second = AddHandler([&](const IMWindowMessage& m) { log.push_back("b" + std::to_string(m.wParam)); });
    AddHandler([&](const IMWindowMessage& m) { log.push_back("c" + std::to_string(m.lParam)); });

    EXPECT_TRUE(DispatchRegisteredMessage({ label, 1, 5 }));
    // A message that was never registered reaches no handler and is reported as not dispatched.
    EXPECT_FALSE(DispatchRegisteredMessage({ WM_KEYDOWN, 2, 0 })); // not a registered message
    EXPECT_TRUE(DispatchRegisteredMessage({ label, 3, 6 }));
    EXPECT_EQ(log, (std::vector<std::string> { "a1", "c5", "a3", "c6" }));
    // Tokens that were never handed out are ignored.
    RemoveRegisteredMessageHandler(0);
    RemoveRegisteredMessageHandler(123456);
}

TEST_F(MessageQueueThreads, PostsFromManyThreadsAllArriveInOrderPerThread)
{
    constexpr int threads = 4;
    constexpr int perThread = 2000;
    const uint32_t base = RegisterWindowMessage(L"MessageQueueThreads.BASE");
    std::vector<std::thread> posters;
    for (int t = 0; t < threads; ++t)
        posters.emplace_back([=] {
            for (int i = 0; i < perThread; ++i)
                while (!PostWindowMessage(base, static_cast<uint32_t>(t), i))
                    std::this_thread::yield();
        });
    std::map<uint32_t, int32_t> next;
    int received = 0;
    while (received < threads * perThread) {
        // UINT32_MAX blocks until at least one message is posted.
        WaitForPostedMessages(UINT32_MAX);
        for (const IMWindowMessage& m : TakePostedMessages()) {
            ASSERT_EQ(m.message, base);
            // wParam carries the thread number and lParam its running count, so each thread's
            // messages must arrive as 0, 1, 2 and so on.
            EXPECT_EQ(m.lParam, next[m.wParam]) << "thread " << m.wParam;
            next[m.wParam] = m.lParam + 1;
            ++received;
        }
    }
    for (std::thread& p : posters)
        p.join();
    EXPECT_EQ(received, threads * perThread);
    EXPECT_FALSE(HasPostedMessages());
}

TEST_F(MessageQueueThreads, RegisteringFromManyThreadsGivesOneIdPerName)
{
    std::vector<std::thread> workers;
    std::vector<uint32_t> ids(8);
    for (size_t t = 0; t < ids.size(); ++t)
        workers.emplace_back([&ids, t] { ids[t] = RegisterWindowMessage(L"MessageQueueThreads.SAME"); });
    for (std::thread& w : workers)
        w.join();
    for (uint32_t id : ids)
        EXPECT_EQ(id, ids[0]);
}
