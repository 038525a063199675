#pragma once
// An audio device being opened on a thread of its own, so that the program goes on while the
// system's sound servers are probed (that takes 100 ms or more on a computer without sound).
//
// Threads: the constructor, Take and the destructor run on one thread (the UI thread); the
// opener runs on the opening thread. One mutex guards the result.

#include "platform/AudioDevice.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class AudioDeviceOpening {
public:
    using Opener = std::function<std::unique_ptr<AudioDevice>()>;

    // Starts `open` (by default the program's device, see OpenAudioDevice) on its own thread;
    // when no thread can be had, opens it here and now.
    explicit AudioDeviceOpening(Opener open = [] { return OpenAudioDevice(); });
    // Waits for the opening thread; a device not taken is closed.
    ~AudioDeviceOpening();
    AudioDeviceOpening(const AudioDeviceOpening&) = delete;
    AudioDeviceOpening& operator=(const AudioDeviceOpening&) = delete;

    // The opened device, waiting at most `bound` for it; null when it is not open by then (or
    // was taken before). A device that comes later is kept until destruction, never handed out.
    std::unique_ptr<AudioDevice> Take(std::chrono::milliseconds bound);
    // Whether the opener has finished (the device, or null, is there).
    bool Finished();

private:
    void Open(const Opener& open);

    std::mutex mutex;
    std::condition_variable opened;
    bool finished { false };             // guarded by mutex
    bool given { false };                // guarded by mutex: Take has answered once
    std::unique_ptr<AudioDevice> device; // guarded by mutex
    std::thread thread;
};
