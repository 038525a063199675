/*
 * Keeps the samples in one vector and gives writers a staging copy: Lock fills the staging region
 * from the samples, and Unlock copies the written bytes back under the mutex. The play cursor is a
 * 32.32 fixed-point frame position. MixInto moves it on the mixing thread while resampling, and
 * for clock-following buffers FollowClock moves it by elapsed time before each call reads or
 * changes it.
 */
#include "platform/AudioBuffer.h"

#include "platform/AudioDevice.h"
#include "platform/Clock.h"

#include <cstring>

namespace {
constexpr int kFractionBits = 32;
// One source frame in 32.32 fixed point; kOneFrame - 1 masks the fraction.
constexpr uint64_t kOneFrame = uint64_t(1) << kFractionBits;
} // namespace

// Example: 1001 bytes in stereo gives 250 frames, so Bytes() is 1000.
AudioBuffer::AudioBuffer(AudioDevice* device, int rate, int channels, uint32_t bytes, bool followsClock)
    : device(device)
    , rate(rate)
    , channels(channels)
    , frameCount(bytes / (static_cast<uint32_t>(channels) * 2))
    , followsClock(followsClock)
    , samples(static_cast<size_t>(frameCount) * channels, 0)
    , staging(static_cast<size_t>(frameCount) * channels * 2, 0)
{
}

AudioBuffer::~AudioBuffer()
{
    // A detached buffer does not call the device, which may already be going away.
    if (device && !detached.load())
        device->Unregister(this);
}

void AudioBuffer::Detach()
{
    std::lock_guard guard(mutex);
    detached = true;
    playing = false;
}

bool AudioBuffer::Lock(uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1, void** part2,
                       uint32_t* bytes2)
{
    const uint32_t size = Bytes();
    // Because offset must be below size, an empty buffer can never be locked.
    if (locked || bytes == 0 || bytes > size || offset >= size || !part1 || !bytes1)
        return false;
    // Example: size 1000, offset 800, bytes 300 gives part 1 of 200 bytes at 800 and part 2 of 100
    // bytes at 0.
    const uint32_t first = std::min(bytes, size - offset);
    const uint32_t second = bytes - first;
    if (second > 0 && (!part2 || !bytes2))
        return false;
    {
        std::lock_guard guard(mutex);
        const auto* raw = reinterpret_cast<const uint8_t*>(samples.data());
        std::memcpy(staging.data() + offset, raw + offset, first);
        if (second > 0)
            std::memcpy(staging.data(), raw, second);
    }
    locked = true;
    lockOffset = offset;
    lockBytes1 = first;
    lockBytes2 = second;
    *part1 = staging.data() + offset;
    *bytes1 = first;
    if (part2)
        *part2 = second > 0 ? staging.data() : nullptr;
    if (bytes2)
        *bytes2 = second;
    return true;
}

bool AudioBuffer::Unlock(void* part1, uint32_t written1, void* part2, uint32_t written2)
{
    if (!locked)
        return false;
    const bool samePointers = part1 == staging.data() + lockOffset
        && (lockBytes2 == 0 ? (part2 == nullptr || written2 == 0) : part2 == staging.data());
    if (!samePointers || written1 > lockBytes1 || written2 > lockBytes2)
        return false;
    {
        std::lock_guard guard(mutex);
        auto* raw = reinterpret_cast<uint8_t*>(samples.data());
        std::memcpy(raw + lockOffset, staging.data() + lockOffset, written1);
        if (written2 > 0)
            std::memcpy(raw, staging.data(), written2);
    }
    // A failed Unlock leaves the lock outstanding.
    locked = false;
    return true;
}

bool AudioBuffer::Play(bool loop)
{
    if (detached.load() || frameCount == 0)
        return false;
    std::lock_guard guard(mutex);
    // The cursor is brought up to date before looping changes, so the elapsed time counts under
    // the old mode.
    FollowClock();
    looping = loop;
    // Playing again while already playing keeps the clock reference and changes only looping.
    if (!playing.load()) {
        playStartCounter = GetClock().Counter();
        framesSincePlay = 0;
        playing = true;
    }
    return true;
}

bool AudioBuffer::Stop()
{
    std::lock_guard guard(mutex);
    FollowClock();
    playing = false;
    return true;
}

bool AudioBuffer::IsPlaying()
{
    // A clock-following buffer reaches its end only inside FollowClock, so this query must advance
    // it.
    if (followsClock) {
        std::lock_guard guard(mutex);
        FollowClock();
    }
    return playing.load();
}

bool AudioBuffer::SetCurrentPosition(uint32_t offset)
{
    if (offset > Bytes())
        return false;
    std::lock_guard guard(mutex);
    FollowClock();
    uint32_t frame = offset / BlockAlign();
    // An offset equal to Bytes() passes the check and lands on frame 0; the fraction is dropped.
    if (frame >= frameCount)
        frame = 0;
    position = uint64_t(frame) << kFractionBits;
    return true;
}

bool AudioBuffer::GetCurrentPosition(uint32_t* play, uint32_t* write)
{
    if (frameCount == 0)
        return false;
    uint32_t frame;
    {
        std::lock_guard guard(mutex);
        FollowClock();
        frame = static_cast<uint32_t>(position >> kFractionBits);
    }
    if (play)
        *play = frame * BlockAlign();
    if (write) {
        uint64_t lead = 0;
        if (device && !detached.load() && device->OutputRate() > 0)
            lead = uint64_t(device->LatencyFrames()) * rate / device->OutputRate();
        *write = static_cast<uint32_t>((frame + lead) % frameCount) * BlockAlign();
    }
    return true;
}

bool AudioBuffer::MovesInRealTime() const
{
    if (detached.load())
        return false;
    if (followsClock)
        return dynamic_cast<const RealClock*>(&GetClock()) != nullptr;
    return device != nullptr && device->MixesInRealTime();
}

void AudioBuffer::FollowClock()
{
    if (!followsClock || !playing.load())
        return;
    const IMClock& clock = GetClock();
    const uint64_t elapsed = clock.Counter() - playStartCounter;
    // Frames due since Play, computed from the start each time so that rounding never drifts.
    const uint64_t frequency = clock.Frequency();
    // Splits the time into whole seconds and a remainder so that elapsed * rate cannot overflow.
    // Example: frequency 1000, rate 44100, elapsed 2500 gives 88200 + 22050 = 110250.
    const uint64_t due = elapsed / frequency * static_cast<unsigned>(rate)
        + elapsed % frequency * static_cast<unsigned>(rate) / frequency;
    if (due > framesSincePlay) {
        AdvanceFrames(due - framesSincePlay);
        framesSincePlay = due;
    }
}

void AudioBuffer::AdvanceFrames(uint64_t frames)
{
    const uint64_t end = uint64_t(frameCount) << kFractionBits;
    const uint64_t current = position >> kFractionBits;
    if (looping) {
        // Wrapping keeps the fractional part of the position.
        position = (((current + frames) % frameCount) << kFractionBits) | (position & (kOneFrame - 1));
    } else if (current + frames >= frameCount) {
        // A non-looping buffer stops on its last frame, never past the end.
        position = end - kOneFrame;
        playing = false;
    } else {
        position += frames << kFractionBits;
    }
}

void AudioBuffer::MixInto(int32_t* accumulator, uint32_t frames, int outRate, int outChannels)
{
    if (!playing.load() || outRate <= 0)
        return;
    std::lock_guard guard(mutex);
    // Checked again under the mutex because Stop or Detach may have cleared it after the unlocked
    // check.
    if (!playing.load() || frameCount == 0)
        return;
    // Source frames per output frame. Example: 22050 into 44100 gives 2^31, half a frame.
    const uint64_t step = (uint64_t(static_cast<unsigned>(rate)) << kFractionBits) / static_cast<unsigned>(outRate);
    const uint64_t end = uint64_t(frameCount) << kFractionBits;
    for (uint32_t n = 0; n < frames; ++n) {
        const uint32_t i = static_cast<uint32_t>(position >> kFractionBits);
        uint32_t j = i + 1;
        // At the last frame the interpolation partner is frame 0 when looping, otherwise the same
        // frame.
        if (j == frameCount)
            j = looping ? 0 : i;
        const int64_t fraction = static_cast<int64_t>(position & (kOneFrame - 1));
        int32_t value[2];
        for (int c = 0; c < channels; ++c) {
            const int32_t a = SampleAt(i, c);
            const int32_t b = SampleAt(j, c);
            // The product of a 16-bit difference and a 32-bit fraction fits in int64.
            value[c] = a + static_cast<int32_t>(((b - a) * fraction) >> kFractionBits);
        }
        int32_t* out = accumulator + static_cast<size_t>(n) * outChannels;
        if (outChannels == 1) {
            // Mono output averages the two channels; stereo output duplicates a mono source.
            out[0] += channels == 1 ? value[0] : (value[0] + value[1]) / 2;
        } else {
            out[0] += value[0];
            out[1] += channels == 1 ? value[0] : value[1];
        }
        position += step;
        if (position >= end) {
            if (looping) {
                position %= end;
            } else {
                position = end - kOneFrame;
                playing = false;
                // The remaining output frames are left as they were.
                break;
            }
        }
    }
}
