#pragma once
// The whole program on a headless window and a manual clock, optionally with a sound system on
// the silent device (its streams run decode threads), and helpers to find what the instruction
// and the praise put on the screen.

#include "../game/GameFixture.h"

#include "sound/ProgramSound.h"
#include "framework/Effects.h"
#include "graphics/PngWriter.h"
#include "graphics/ResourceManager.h"
#include "platform/AudioNull.h"
#include "platform/Display.h"
#include "platform/Resources.h"
#include "results/LiveStatus.h"
#include "results/RecordWorker.h"
#include "sound/SoundStream.h"
#include "sound/SoundSystem.h"
#include "sound/WindowSoundHost.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>
#include <memory>
#include <string>
#include <vector>

class InstructionFixture : public GameFixture {
protected:
    void TearDown() override
    {
        EndProgram();
        GameFixture::TearDown();
    }

    // As at the program's end: the sounds go first, then the window with what is still open.
    // TearDown ends it again, which finds nothing left to do.
    void EndProgram()
    {
        StopSoundSystem();
        ClearInstalledResources();
        CloseWindow();
        window = nullptr;
    }

    // The threads the process runs now (the decode threads of the streams among them), but
    // the application's record worker and live status writer, which live with the application
    // rather than with its sounds. One thread is started and joined first, so that a helper
    // thread a runtime starts with the process's first thread (ThreadSanitizer's) is already
    // counted.
    static std::size_t ThreadCount()
    {
        static const bool runtimeThreadsStarted = [] {
            std::thread([] {}).join();
            return true;
        }();
        (void)runtimeThreadsStarted;
        std::error_code error;
        std::size_t count = 0;
        for (std::filesystem::directory_iterator it("/proc/self/task", error), end; !error && it != end; it.increment(error)) {
            std::ifstream comm(it->path() / "comm");
            std::string name;
            std::getline(comm, name);
            if (name != RecordWorker::kThreadName && name != LiveStatusWriter::kThreadName)
                ++count;
        }
        return count;
    }
    // The thread count before a test, without threads of the one before that are still on
    // their way out: the least of a few looks over a tenth of a second.
    static std::size_t BaseThreadCount()
    {
        std::size_t least = ThreadCount();
        for (int i = 0; i < 20; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            least = std::min(least, ThreadCount());
        }
        return least;
    }
    // The thread count once it is `expected`, or after two seconds: a thread that has done its
    // work may still be on its way out of the process (slowly under the sanitizers); one left
    // behind stays and is counted.
    static std::size_t SettledThreadCount(std::size_t expected)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        std::size_t count = ThreadCount();
        while (count != expected && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            count = ThreadCount();
        }
        return count;
    }

    void StartSoundSystem()
    {
        sound = std::make_unique<CSoundSystem>();
        sound->SetResourceLookup([](uint16_t id) { return FindNumberedResource(id); });
        ASSERT_EQ(sound->InitializeSound(&host, std::make_unique<NullAudioDevice>()), 1);
        SetProgramSound(sound.get());
    }
    void StopSoundSystem()
    {
        SetProgramSound(nullptr);
        sound.reset();
    }

    // Moves clock, decode threads and loop forward 10 ms at a time.
    void Advance(uint64_t ms)
    {
        for (uint64_t t = 0; t < ms; t += 10) {
            clock.AdvanceMilliseconds(10);
            if (sound)
                for (uint32_t id = 1; CSoundStream* stream = sound->FindStream(id); ++id)
                    stream->RunPass();
            window->RunPass();
        }
    }
    // Advances to `ms` after `start` (clock milliseconds).
    void AdvanceTo(uint32_t start, uint32_t ms)
    {
        const uint32_t now = clock.Milliseconds() - start;
        if (ms > now)
            Advance(ms - now);
    }
    uint32_t Now() const { return clock.Milliseconds(); }

    // The streams playing now.
    std::vector<uint32_t> PlayingStreams() const
    {
        std::vector<uint32_t> ids;
        if (sound)
            for (uint32_t id = 1; CSoundStream* stream = sound->FindStream(id); ++id)
                if (stream->IsPlaying())
                    ids.push_back(id);
        return ids;
    }

    // The active pictures of `dialog` showing the texture `name` (none when it is not loaded).
    static std::vector<IMPicture*> PicturesOf(IMDialog* dialog, const std::wstring& name)
    {
        std::vector<IMPicture*> found;
        if (dialog == nullptr || resourceManager == nullptr)
            return found;
        const int index = resourceManager->FindTexture(name);
        if (index == resourceManager->SlotCount())
            return found;
        for (const auto& [layer, controls] : dialog->GetChildren())
            for (IMControl* child : controls)
                if (auto* picture = dynamic_cast<IMPicture*>(child); picture && picture->HasTexture()
                    && picture->GetTexture() == index && !dialog->IsPendingDelete(picture))
                    found.push_back(picture);
        return found;
    }
    static IMPicture* PictureOf(IMDialog* dialog, const std::wstring& name)
    {
        const auto all = PicturesOf(dialog, name);
        return all.size() == 1 ? all.front() : nullptr;
    }
    // Whether `child` is an active child of the main window that is not queued for deletion.
    bool IsOpen(IMControl* child) const
    {
        for (const auto& [layer, controls] : window->GetChildren())
            for (IMControl* c : controls)
                if (c == child)
                    return !window->IsPendingDelete(child);
        return false;
    }
    static bool Registered(const wchar_t* name)
    {
        return resourceManager->FindTexture(name) != resourceManager->SlotCount();
    }

    // Draws a frame and writes it to `file` in the working folder (none when empty); answers the
    // canvas.
    std::vector<uint32_t> Shot(const std::string& file)
    {
        window->SetDirty(true);
        window->Render();
        std::vector<uint32_t> pixels = window->Display()->ReadPixels();
        if (pixels.size() == 800u * 600u && !file.empty())
            WritePng(file, 800, 600, pixels);
        return pixels;
    }

    WindowSoundHost host;
    std::unique_ptr<CSoundSystem> sound;
};
