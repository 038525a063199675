/*
 * Keeps one process-wide queue of posted messages under a mutex, with a condition variable for
 * threads that wait on it and an SDL user event that wakes the SDL event loop when something is
 * posted. PostWindowMessage appends and wakes; the loop drains the queue with TakePostedMessages,
 * which clears the wake flag so that the next post pushes a fresh wake event. Names get message
 * numbers counting up from IM_REGISTERED_MESSAGE_FIRST, and registered messages go to a list of
 * receivers keyed by tokens. That list, its token counter and the dispatch depth take no lock.
 */
#include "platform/MessageQueue.h"

#include "platform/MessageCodes.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace {

// Matches the Win32 limit on undelivered posted messages per queue.
constexpr size_t maxQueuedMessages = 10000;

std::mutex namesMutex;
// std::less<> lets find take a wstring_view directly, without building a wstring for each lookup.
std::map<std::wstring, uint32_t, std::less<>> names;

std::mutex queueMutex;
std::deque<IMWindowMessage> queue;
std::condition_variable queued;
// Set from the moment a wake event is pushed until the next drain, so many posts between two
// drains push a single event.
std::atomic<bool> wakePending { false };

std::once_flag wakeTypeOnce;
// Zero means no SDL event type could be had; then no wake events are pushed at all.
std::atomic<uint32_t> wakeType { 0 };

struct HandlerEntry {
    int token { 0 };
    IMRegisteredMessageHandler handler;
};
std::vector<HandlerEntry> handlers;
int lastToken = 0;
int dispatchDepth = 0; // > 0 while receivers run; removals then only blank their entry

void EnsureWakeType()
{
    std::call_once(wakeTypeOnce, [] {
        Uint32 type = SDL_RegisterEvents(1);
        // SDL_RegisterEvents answers (Uint32)-1 when no types are left; it is mapped to 0 so every
        // caller tests one value.
        wakeType = type == static_cast<Uint32>(-1) ? 0 : type;
    });
}

// Puts one wake event into SDL's queue unless one is already waiting there.
void WakeLoop()
{
    // Before SDL's event subsystem is started nothing is pushed; posted messages still wait in the
    // queue.
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0)
        return;
    EnsureWakeType();
    // exchange sets the flag and reports whether it was already set, so only the first poster
    // since the last drain pushes an event.
    if (wakeType == 0 || wakePending.exchange(true))
        return;
    SDL_Event event {};
    event.type = wakeType;
    // When SDL refuses the event the flag is cleared, so a later post tries again.
    if (SDL_PushEvent(&event) != 1)
        wakePending = false;
}

} // namespace

uint32_t RegisterWindowMessage(std::wstring_view name)
{
    if (name.empty())
        return 0;
    std::lock_guard lock(namesMutex);
    auto it = names.find(name);
    if (it != names.end())
        return it->second;
    // Numbers follow the count of names, and names are never removed: the first name gets 0xC000,
    // the second 0xC001.
    uint32_t id = IM_REGISTERED_MESSAGE_FIRST + static_cast<uint32_t>(names.size());
    names.emplace(std::wstring(name), id);
    return id;
}

bool PostWindowMessage(uint32_t message, uint32_t wParam, int32_t lParam)
{
    if (message == 0)
        return false;
    {
        std::lock_guard lock(queueMutex);
        // A full queue refuses the message and the caller gets false.
        if (queue.size() >= maxQueuedMessages)
            return false;
        queue.push_back(IMWindowMessage { message, wParam, lParam });
    }
    queued.notify_all();
    WakeLoop();
    return true;
}

std::vector<IMWindowMessage> TakePostedMessages()
{
    // Cleared before the queue is read: a post landing after this line pushes a new wake event, so
    // it is not stranded until some unrelated event arrives.
    wakePending = false;
    std::lock_guard lock(queueMutex);
    std::vector<IMWindowMessage> out(queue.begin(), queue.end());
    queue.clear();
    return out;
}

bool HasPostedMessages()
{
    std::lock_guard lock(queueMutex);
    return !queue.empty();
}

bool WaitForPostedMessages(uint32_t timeoutMs)
{
    std::unique_lock lock(queueMutex);
    auto ready = [] { return !queue.empty(); };
    // UINT32_MAX waits with no time limit; otherwise the result tells whether messages came before
    // the timeout.
    if (timeoutMs == UINT32_MAX)
        queued.wait(lock, ready);
    else
        queued.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
    return !queue.empty();
}

int AddRegisteredMessageHandler(IMRegisteredMessageHandler handler)
{
    if (!handler)
        return 0;
    // Tokens start at 1 and only grow, so 0 is never a token and serves as the answer for a null
    // handler.
    handlers.push_back(HandlerEntry { ++lastToken, std::move(handler) });
    return lastToken;
}

void RemoveRegisteredMessageHandler(int token)
{
    if (token == 0)
        return;
    auto it = std::find_if(handlers.begin(), handlers.end(),
        [token](const HandlerEntry& e) { return e.token == token; });
    if (it == handlers.end())
        return;
    // Erasing during a dispatch would shift the indexes its loop walks, so the entry is only
    // blanked.
    if (dispatchDepth > 0)
        it->handler = nullptr; // erased when the dispatch ends
    else
        handlers.erase(it);
}

bool DispatchRegisteredMessage(const IMWindowMessage& msg)
{
    if (msg.message < IM_REGISTERED_MESSAGE_FIRST)
        return false;
    bool called = false;
    ++dispatchDepth;
    // Index loop: handlers may add or remove receivers while they run.
    for (size_t i = 0; i < handlers.size(); ++i) {
        if (!handlers[i].handler)
            continue;
        // Copied before the call, so the running receiver stays alive if it removes itself or an
        // added receiver makes the vector reallocate.
        IMRegisteredMessageHandler h = handlers[i].handler;
        h(msg);
        called = true;
    }
    --dispatchDepth;
    // Only the outermost dispatch erases blanked entries; nested ones leave them for it.
    if (dispatchDepth == 0)
        std::erase_if(handlers, [](const HandlerEntry& e) { return !e.handler; });
    return called;
}

uint32_t WakeEventType()
{
    // Zero until SDL's event subsystem is started.
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0)
        return 0;
    EnsureWakeType();
    return wakeType;
}
