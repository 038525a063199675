// Signals: combiner, order, tracking of bound controls, blocking, changes during a firing.

#include "TreeFixture.h"

#include "framework/Signal.h"

#include <boost/bind/bind.hpp>

#include <functional>
#include <string>
#include <vector>

namespace {

using boost::placeholders::_1;

// A control with a member handler that records calls into a shared log.
class Listener : public TestLeaf {
public:
    // Built with no parent and an empty rectangle, so the listener stands outside any tree; the
    // log is held by reference, so the vector passed in must outlive the listener.
    Listener(std::vector<std::string>& log, std::string name)
        : TestLeaf(nullptr, RECT {}), log(log), name(std::move(name))
    {
    }
    long OnEvent(const IMEvent&)
    {
        // Each call adds exactly one entry, so the tests count calls by the log's size.
        log.push_back(name);
        return 7;
    }
    long OnEventWith(const IMEvent&, int extra)
    {
        // The bound extra value is appended to the name; the binding of 5 below logs "L5".
        log.push_back(name + std::to_string(extra));
        return 0;
    }
    long OnPair(const IMEvent&, Listener* other)
    {
        // The second Listener comes in as a bound argument, which is what lets the pair test end
        // this handler when that listener is deleted.
        log.push_back(name + "+" + other->name);
        return 0;
    }
    std::vector<std::string>& log;
    std::string name;
};

// With answers of 10, 0 and 30 the call yields 30: the last handler's value, not the first or the
// largest.
TEST(SignalTest, HandlersRunInConnectionOrderAndTheLastValueIsAnswered)
{
    IMEventSignal signal;
    std::vector<int> order;
    signal.connect([&](const IMEvent&) { order.push_back(1); return 10L; });
    signal.connect([&](const IMEvent&) { order.push_back(2); return 0L; });
    signal.connect([&](const IMEvent&) { order.push_back(3); return 30L; });
    EXPECT_EQ(signal(IMEvent()), 30);
    EXPECT_EQ(order, (std::vector<int> { 1, 2, 3 }));
}

TEST(SignalTest, FireSignalSkipsSignalsWithoutARunnableHandler)
{
    IMEventSignal signal;
    // With no handler at all FireSignal reports false instead of throwing, unlike a plain call of
    // the signal.
    EXPECT_FALSE(FireSignal(signal, IMEvent()));

    int calls = 0;
    IMConnection c = signal.connect([&](const IMEvent&) { ++calls; return 0L; });
    {
        // The block lasts until the closing brace below, so the firing after it runs the handler
        // and calls ends at 1.
        IMConnectionBlock block(c);
        // Plain firing of a signal whose only handler is blocked throws with this combiner.
        EXPECT_FALSE(FireSignal(signal, IMEvent()));
    }
    EXPECT_TRUE(FireSignal(signal, IMEvent()));
    EXPECT_EQ(calls, 1);
}

TEST(SignalTest, ASignalWithoutHandlersBehavesAsAnEmptyOneBeforeAndAfterItsFirstHandler)
{
    IMEventSignal signal;
    // Four checks of emptiness, run on a signal never connected, on one cleared before any
    // handler, and on one cleared after two handlers.
    const auto expectEmpty = [&](const std::string& when) {
        EXPECT_TRUE(signal.empty()) << when;
        EXPECT_EQ(signal.num_slots(), 0u) << when;
        EXPECT_FALSE(FireSignal(signal, IMEvent())) << when;
        EXPECT_THROW(signal(IMEvent()), boost::signals2::no_slots_error) << when;
    };
    expectEmpty("never connected");
    signal.disconnect_all_slots();
    expectEmpty("cleared before any handler");

    std::vector<std::string> log;
    signal.connect([&](const IMEvent&) { log.push_back("back"); return 0L; });
    // at_front puts this handler ahead of the earlier one, so the log reads "front" then "back".
    signal.connect([&](const IMEvent&) { log.push_back("front"); return 0L; }, boost::signals2::at_front);
    EXPECT_FALSE(signal.empty());
    EXPECT_EQ(signal.num_slots(), 2u);
    EXPECT_TRUE(FireSignal(signal, IMEvent()));
    EXPECT_EQ(log, (std::vector<std::string> { "front", "back" }));
    signal.disconnect_all_slots();
    expectEmpty("cleared");
}

TEST(SignalTest, BlockingSuspendsOneHandlerUntilUnblocked)
{
    IMEventSignal signal;
    std::vector<std::string> log;
    IMConnection first = signal.connect([&](const IMEvent&) { log.push_back("a"); return 0L; });
    signal.connect([&](const IMEvent&) { log.push_back("b"); return 0L; });

    // The same block object is lifted and set again: the firings log "b", then "a" and "b", then
    // "b" alone.
    IMConnectionBlock block(first);
    FireSignal(signal, IMEvent());
    block.unblock();
    FireSignal(signal, IMEvent());
    block.block();
    FireSignal(signal, IMEvent());
    EXPECT_EQ(log, (std::vector<std::string> { "b", "a", "b", "b" }));
}

TEST(SignalTest, HandlerConnectedDuringAFiringRunsFromTheNextFiring)
{
    IMEventSignal signal;
    std::vector<std::string> log;
    bool connected = false;
    signal.connect([&](const IMEvent&) {
        log.push_back("first");
        // The guard makes only the first run connect the late handler; it misses the firing in
        // progress, so the second firing is the first to log "late".
        if (!connected) {
            connected = true;
            signal.connect([&](const IMEvent&) { log.push_back("late"); return 0L; });
        }
        return 0L;
    });
    FireSignal(signal, IMEvent());
    EXPECT_EQ(log, (std::vector<std::string> { "first" }));
    FireSignal(signal, IMEvent());
    EXPECT_EQ(log, (std::vector<std::string> { "first", "first", "late" }));
}

TEST(SignalTest, HandlerDisconnectedOrBlockedByAnEarlierOneDoesNotRunInThatFiring)
{
    for (const bool useBlock : { false, true }) {
        SCOPED_TRACE(useBlock ? "blocked" : "disconnected");
        IMEventSignal signal;
        std::vector<std::string> log;
        IMConnection second;
        IMConnectionBlock block;
        // The block is kept in a variable declared outside the handler so that it outlives this
        // call; in both variants the second handler, connected after the first, is skipped in the
        // same firing.
        signal.connect([&](const IMEvent&) {
            log.push_back("first");
            if (useBlock)
                block = IMConnectionBlock(second);
            else
                second.disconnect();
            return 0L;
        });
        second = signal.connect([&](const IMEvent&) { log.push_back("second"); return 0L; });
        FireSignal(signal, IMEvent());
        EXPECT_EQ(log, (std::vector<std::string> { "first" }));
    }
}

// Every way of binding a handler to a control that the framework promises to track.
TEST(SignalTest, HandlersBoundToAControlEndWhenTheControlIsDestroyed)
{
    // Each binding makes a connection from a signal and a Listener; the loop then deletes the
    // listener and expects the connection to end with it.
    struct Binding {
        const char* name;
        std::function<IMConnection(IMEventSignal&, Listener*)> connect;
    };
    const std::vector<Binding> bindings {
        { "boost::bind raw pointer",
            [](IMEventSignal& s, Listener* l) { return s.connect(boost::bind(&Listener::OnEvent, l, _1)); } },
        { "boost::bind with an extra value",
            [](IMEventSignal& s, Listener* l) {
                return s.connect(boost::bind(&Listener::OnEventWith, l, _1, 5));
            } },
        { "slot_type from member and object",
            [](IMEventSignal& s, Listener* l) {
                return s.connect(IMEventSignal::slot_type(&Listener::OnEvent, l, _1));
            } },
        { "Connect", [](IMEventSignal& s, Listener* l) { return Connect(s, l, &Listener::OnEvent); } },
        { "ConnectTracked lambda",
            [](IMEventSignal& s, Listener* l) {
                return ConnectTracked(s, l, [l](const IMEvent& e) { return l->OnEvent(e); });
            } },
        { "ConnectTracked std::bind",
            [](IMEventSignal& s, Listener* l) {
                return ConnectTracked(s, l, std::bind(&Listener::OnEvent, l, std::placeholders::_1));
            } },
    };
    for (const auto& binding : bindings) {
        SCOPED_TRACE(binding.name);
        std::vector<std::string> log;
        IMEventSignal signal;
        // Made with new so that it can be deleted mid-case; after the delete no runnable handler
        // remains, so FireSignal reports false and the log keeps its single entry.
        auto* listener = new Listener(log, "L");
        IMConnection connection = binding.connect(signal, listener);
        EXPECT_TRUE(FireSignal(signal, IMEvent()));
        EXPECT_EQ(log.size(), 1u);

        delete listener;
        EXPECT_FALSE(connection.connected());
        EXPECT_FALSE(FireSignal(signal, IMEvent()));
        EXPECT_EQ(log.size(), 1u);
    }
}

TEST(SignalTest, AHandlerTrackingTwoControlsEndsWithEitherOfThem)
{
    std::vector<std::string> log;
    IMEventSignal signal;
    // keeper lives on the stack for the whole test; only other is deleted. alone tracks keeper
    // alone, pair tracks both through the bound pointer, so only pair ends and the third firing
    // logs just "keeper".
    Listener keeper(log, "keeper");
    auto* other = new Listener(log, "other");
    IMConnection alone = signal.connect(boost::bind(&Listener::OnEvent, &keeper, _1));
    IMConnection pair = signal.connect(boost::bind(&Listener::OnPair, &keeper, _1, other));
    FireSignal(signal, IMEvent());
    delete other;
    FireSignal(signal, IMEvent());
    EXPECT_TRUE(alone.connected());
    EXPECT_FALSE(pair.connected());
    EXPECT_EQ(log, (std::vector<std::string> { "keeper", "keeper+other", "keeper" }));
}

TEST(SignalTest, EventsAnswerTheirKindThroughIs)
{
    // Is is called through a base reference and compares the event's message; the mouse position
    // 3, 4 does not show up in lParam, which stays 0.
    const IMMouseEvent mouse(nullptr, WM_LBUTTONDOWN, MK_LBUTTON, 3, 4);
    const IMEvent& asBase = mouse;
    EXPECT_TRUE(asBase.Is(WM_LBUTTONDOWN));
    EXPECT_FALSE(asBase.Is(WM_LBUTTONUP));
    EXPECT_EQ(mouse.lParam, 0);
    const IMKeyboardEvent key(nullptr, WM_CHAR, L'я', 0x10001);
    EXPECT_TRUE(key.Is(WM_CHAR));
    // The key event keeps the character in wParam unchanged as its numeric code.
    EXPECT_EQ(key.wParam, static_cast<uint32_t>(L'я'));
}

}
