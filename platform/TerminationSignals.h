#pragma once
// The signals that end a session (SIGHUP when the terminal or the login session goes, SIGTERM
// at logout or shutdown, SIGINT from Ctrl+C) turned into a call on a thread of their own, so
// that the program can end as its own close does instead of dying on the spot.
//
// Construct it first in main, before any other thread starts: it blocks the three signals in
// the calling thread, and every thread started later inherits that, so none of them is ever
// interrupted by one; a watcher thread takes them from a signal descriptor instead. The
// watcher starts with Start(): a signal that comes before waits, blocked, and is taken then.

#include <functional>
#include <thread>

class TerminationSignals {
public:
    // Blocks the signals. After Start(), calls `onSignal` with the signal's number, on the
    // watcher thread, for each one that arrived or arrives while the object lives.
    explicit TerminationSignals(std::function<void(int)> onSignal);
    // Stops the watcher and unblocks the signals again (one still pending is then delivered
    // as usual).
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // Starts the watcher (once). False when it could not be set up: the signals are then
    // unblocked and act as they always do (one that waited is delivered as usual).
    bool Start();

    // Whether the watcher runs.
    bool Watching() const { return watcher.joinable(); }

private:
    void Watch();

    std::function<void(int)> onSignal;
    int signalFd { -1 };
    int stopFd { -1 };
    std::thread watcher {};
};
