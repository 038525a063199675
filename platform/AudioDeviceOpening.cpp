#include "platform/AudioDeviceOpening.h"

#include <system_error>

AudioDeviceOpening::AudioDeviceOpening(Opener open)
{
    try {
        thread = std::thread([this, open] { Open(open); });
    } catch (const std::system_error&) {
        Open(open);
    }
}

AudioDeviceOpening::~AudioDeviceOpening()
{
    if (thread.joinable())
        thread.join();
    // A device that came too late (or was never asked for) closes here, on the owner's thread.
    std::lock_guard guard(mutex);
    device.reset();
}

void AudioDeviceOpening::Open(const Opener& open)
{
    std::unique_ptr<AudioDevice> opening = open ? open() : nullptr;
    {
        std::lock_guard guard(mutex);
        device = std::move(opening);
        finished = true;
    }
    opened.notify_all();
}

std::unique_ptr<AudioDevice> AudioDeviceOpening::Take(std::chrono::milliseconds bound)
{
    std::unique_lock guard(mutex);
    if (given)
        return nullptr;
    given = true;
    if (!opened.wait_for(guard, bound, [this] { return finished; }))
        return nullptr;
    std::unique_ptr<AudioDevice> taken = std::move(device);
    guard.unlock();
    // The opener is done: its thread ends at once, and its stack goes with the join.
    if (thread.joinable())
        thread.join();
    return taken;
}

bool AudioDeviceOpening::Finished()
{
    std::lock_guard guard(mutex);
    return finished;
}
