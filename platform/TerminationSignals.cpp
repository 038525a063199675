/*
 * The constructor blocks SIGHUP, SIGINT and SIGTERM and opens a signalfd for them plus an eventfd.
 * Start runs Watch on a thread that polls both descriptors. The destructor writes to the eventfd
 * to wake the watcher, joins it, closes both descriptors and unblocks the signals.
 */
#include "platform/TerminationSignals.h"

#include "platform/Debug.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <poll.h>
#include <pthread.h>
#include <system_error>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

sigset_t SessionSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGHUP);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void(int)> handler) : onSignal(std::move(handler))
{
    const sigset_t set = SessionSignals();
    // If blocking fails, both descriptors stay -1, so Start returns false.
    if (::pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0)
        return;
    signalFd = ::signalfd(-1, &set, SFD_CLOEXEC);
    stopFd = ::eventfd(0, EFD_CLOEXEC);
    // A descriptor that did open stays open until the destructor closes it.
    if (signalFd < 0 || stopFd < 0) {
        DebugOutput("session signals cannot be watched");
        ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    }
}

bool TerminationSignals::Start()
{
    // A second call does nothing.
    if (watcher.joinable())
        return true;
    if (signalFd < 0 || stopFd < 0)
        return false;
    try {
        watcher = std::thread([this] { Watch(); });
    } catch (const std::system_error&) {
        DebugOutput("session signals cannot be watched");
        const sigset_t set = SessionSignals();
        ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        return false;
    }
    return true;
}

TerminationSignals::~TerminationSignals()
{
    if (watcher.joinable()) {
        const uint64_t one = 1;
        // The write is retried on EINTR so that the watcher surely wakes before join.
        while (::write(stopFd, &one, sizeof one) < 0 && errno == EINTR) {
        }
        watcher.join();
    }
    if (signalFd >= 0)
        ::close(signalFd);
    if (stopFd >= 0)
        ::close(stopFd);
    const sigset_t set = SessionSignals();
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void TerminationSignals::Watch()
{
    for (;;) {
        pollfd fds[2] = { { signalFd, POLLIN, 0 }, { stopFd, POLLIN, 0 } };
        // Any poll error other than EINTR ends the watcher without a message.
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Stop is checked first, so a signal pending at shutdown is left to the unblock in the
        // destructor.
        if (fds[1].revents != 0)
            return;
        if ((fds[0].revents & POLLIN) == 0)
            continue;
        signalfd_siginfo info {};
        // Each read takes one signalfd_siginfo, and a short read is skipped.
        const ssize_t got = ::read(signalFd, &info, sizeof info);
        if (got == static_cast<ssize_t>(sizeof info) && onSignal)
            onSignal(static_cast<int>(info.ssi_signo));
    }
}
