// The default audio device is opened on a thread of its own when the first sound is made;
// that sound waits for it (bounded), and a device that fails or comes late leaves the sounds
// timed but silent. A run without sounds never opens it.
#include "SoundTestSupport.h"

#include "platform/AudioDeviceOpening.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Encoded on first use and then shared by every test through the static.
const std::vector<uint8_t>& Tone()
{
    static const auto bytes = EncodeTone(8000, 1, 0.3);
    return bytes;
}

// A device that counts its closing, so that a test sees a late device closed exactly once.
class CountedDevice final : public AudioDevice {
public:
    explicit CountedDevice(std::atomic<int>& closed)
        : AudioDevice(44100, 2, 0, true)
        , closed(closed)
    {
    }
    // Counts destructions, so one device closed once leaves the counter at 1.
    ~CountedDevice() override { ++closed; }
    std::string Name() const override { return "counted"; }

private:
    // The counter belongs to the test and must outlive every device made from it.
    std::atomic<int>& closed;
};

// An opener that blocks until Open() is called, as the system's probe of its sound servers does.
class Gate {
public:
    // The flag is set under the lock and waiters are woken after it is released. Once open, the
    // gate stays open.
    void Open()
    {
        {
            std::lock_guard guard(mutex);
            open = true;
        }
        changed.notify_all();
    }
    void Wait()
    {
        std::unique_lock guard(mutex);
        // The predicate makes Wait return at once if Open came first, and it ignores spurious
        // wake-ups.
        changed.wait(guard, [this] { return open; });
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool open { false };
};

} // namespace

TEST(DeviceOpeningThreads, SetUpReturnsAtOnceAndTheFirstSoundWaitsForTheDevice)
{
    FakeSoundHost host;
    Gate gate;
    std::atomic<int> closed { 0 };
    std::atomic<bool> opened { false };
    std::atomic<bool> started { false };
    {
        CSoundSystem system;
        // The opener blocks on the gate, and the first sound may wait up to 10 s for it.
        const long answer = system.InitializeSoundOpening(&host, [&]() -> std::unique_ptr<AudioDevice> {
            started = true;
            gate.Wait();
            opened = true;
            return std::make_unique<CountedDevice>(closed);
        }, 10s);
        EXPECT_EQ(answer, 0);
        EXPECT_FALSE(opened.load()) << "the set-up does not wait for the device";
        // The sleep gives an eager opener time to start, so `started` still being false shows that
        // opening waits for a sound.
        std::this_thread::sleep_for(20ms);
        EXPECT_FALSE(started.load()) << "nor does it open the device before a sound is made";
        EXPECT_NE(system.MsgSoundPlay(), 0u) << "the messages are registered at once";
        // Opens the gate after 50 ms, while CreateSoundFromMemory is blocked waiting, which is
        // well inside the bound.
        std::thread later([&] {
            std::this_thread::sleep_for(50ms);
            gate.Open();
        });
        const uint32_t id = system.CreateSoundFromMemory(L"tone", Tone().data(), Tone().size());
        // Joined before any ASSERT can return, so the thread never outlives the gate it uses.
        later.join();
        ASSERT_NE(id, 0u);
        ASSERT_NE(system.Device(), nullptr);
        EXPECT_EQ(system.Device()->Name(), "counted") << "the sound waited for the device, not the silent one";
        EXPECT_TRUE(system.PlaySound(id, false));
        // The same name gives back the same id.
        EXPECT_EQ(system.CreateSoundFromMemory(L"tone", Tone().data(), Tone().size()), id);
        system.StopSound(id);
    }
    EXPECT_EQ(closed.load(), 1) << "the device is closed with the system";
}

TEST(DeviceOpeningThreads, NoDeviceOrALateOneLeavesTheSoundsTimedButSilent)
{
    struct Case {
        const char* what;
        bool fails; // the opener gives nothing; otherwise it gives a device after the bound
    };
    // In the late case, the gate opens only after the 30-ms bound has passed. In the failing case,
    // the opener returns nothing at once.
    for (const Case c : { Case { "no device", true }, Case { "a late device", false } }) {
        SCOPED_TRACE(c.what);
        FakeSoundHost host;
        Gate gate;
        std::atomic<int> closed { 0 };
        {
            CSoundSystem system;
            system.InitializeSoundOpening(&host, [&]() -> std::unique_ptr<AudioDevice> {
                if (c.fails)
                    return nullptr;
                gate.Wait();
                return std::make_unique<CountedDevice>(closed);
            }, 30ms);
            const uint32_t id = system.CreateSoundFromMemory(L"tone", Tone().data(), Tone().size());
            ASSERT_NE(id, 0u) << "the game carries on with its sounds";
            ASSERT_NE(system.Device(), nullptr);
            EXPECT_EQ(system.Device()->Name(), "null");
            EXPECT_TRUE(system.PlaySound(id, false));
            // The gated opener can now finish; its device arrives after the sound already took the
            // silent one.
            gate.Open();
            EXPECT_EQ(system.Device()->Name(), "null") << "sounds never move to a device that came late";
            system.StopSound(id);
        }
        // The failing opener made no device, so nothing is closed. The late device is closed once,
        // when the system goes.
        EXPECT_EQ(closed.load(), c.fails ? 0 : 1) << "a late device is closed with the system";
    }
}

TEST(DeviceOpeningThreads, ShutdownWhileTheDeviceIsStillOpeningWaitsForIt)
{
    FakeSoundHost host;
    Gate gate;
    std::atomic<int> closed { 0 };
    // Declared outside the scope so it can be joined after the system is destroyed. The system's
    // destruction waits for the opener, which is held until the gate opens at 60 ms.
    std::thread later;
    {
        CSoundSystem system;
        system.InitializeSoundOpening(&host, [&]() -> std::unique_ptr<AudioDevice> {
            gate.Wait();
            return std::make_unique<CountedDevice>(closed);
        }, 10ms);
        later = std::thread([&] {
            std::this_thread::sleep_for(60ms);
            gate.Open();
        });
        // The sound gives up waiting and plays silent; the device is still on its way.
        const uint32_t id = system.CreateSoundFromMemory(L"tone", Tone().data(), Tone().size());
        ASSERT_NE(id, 0u);
        EXPECT_EQ(system.Device()->Name(), "null");
    }
    later.join();
    // Counts the closing of the device that arrived only after the sound had given up and the
    // system had begun to go.
    EXPECT_EQ(closed.load(), 1) << "the device opened after the last sound went is still closed";
}

TEST(DeviceOpeningThreads, ARunWithoutSoundsNeverOpensTheDevice)
{
    FakeSoundHost host;
    std::atomic<int> calls { 0 };
    {
        CSoundSystem system;
        // No bound is given here, and no sound is ever made.
        EXPECT_EQ(system.InitializeSoundOpening(&host, [&]() -> std::unique_ptr<AudioDevice> {
            ++calls;
            return nullptr;
        }), 0);
        EXPECT_NE(system.MsgSoundPlay(), 0u);
    }
    // The opener was never called.
    EXPECT_EQ(calls.load(), 0);
}

TEST(DeviceOpeningThreads, TakeHandsTheDeviceOutOnce)
{
    std::atomic<int> closed { 0 };
    // Built directly. Take waits up to the bound for the opener's result and hands it out.
    AudioDeviceOpening opening([&] { return std::make_unique<CountedDevice>(closed); });
    auto device = opening.Take(10s);
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(opening.Finished());
    // The device has already been taken, so the second call returns null without waiting for the
    // opener.
    EXPECT_EQ(opening.Take(10s), nullptr) << "a second caller gets nothing";
    device.reset();
    EXPECT_EQ(closed.load(), 1);
}
