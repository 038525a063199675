/*
 * Builds sound streams from embedded blobs, numbered resources or files, and turns the host
 * window's registered messages back into each stream's play, end, stop and label signals. Decoded
 * sources are kept once per name in `sources`, and streams sit in `streams` under ids counted up
 * from 1. Output is opened lazily: the set-up calls store an opener, the first `Device()` call
 * starts it and waits at most `openBound`, and the silent device stands in when that fails.
 * `Attach` must come before any message arrives, because it fills the message ids that
 * `OnWindowMessage` compares against. Teardown runs in a fixed order: streams, then sources, then
 * the device, then the host.
 */
#include "sound/SoundSystem.h"

#include "platform/AudioDevice.h"
#include "platform/AudioDeviceOpening.h"
#include "platform/AudioNull.h"
#include "platform/Debug.h"
#include "platform/Resources.h"
#include "platform/Text.h"
#include "sound/SoundHost.h"
#include "sound/SoundSource.h"
#include "sound/SoundStream.h"
#include "sound/WindowSoundHost.h"

#include <optional>

namespace {
// The whole name as an unsigned 32-bit decimal number (leading zeros allowed, nothing else).
std::optional<uint32_t> DecimalName(std::wstring_view name)
{
    // An empty name gives no number, so `CreateSound` takes "" as a file path.
    if (name.empty())
        return std::nullopt;
    uint64_t value = 0;
    for (const wchar_t c : name) {
        if (c < L'0' || c > L'9')
            return std::nullopt;
        // A 64-bit sum can hold UINT32_MAX * 10 + 9, so testing after each digit catches overflow:
        // "4294967296" fails on its last digit, and "00734" gives 734.
        value = value * 10 + static_cast<uint64_t>(c - L'0');
        if (value > UINT32_MAX)
            return std::nullopt;
    }
    return static_cast<uint32_t>(value);
}
} // namespace

CSoundSystem::CSoundSystem()
    : resourceLookup(&FindNumberedResource)
{
}

CSoundSystem::~CSoundSystem() { ShutdownSound(); }

void CSoundSystem::ShutdownSound()
{
    // Streams first: each joins its thread and removes its timers while the host still exists.
    streams.clear();
    // Each stream was built with a raw pointer to its record's source, so sources may only go once
    // the streams are gone.
    sources.clear();
    device.reset();
    opening.reset();
    opener = nullptr;
    // The receiver lambda captures `this`, so it is cleared before the host (possibly `ownedHost`)
    // is released.
    if (soundWindow)
        soundWindow->SetReceiver(nullptr);
    soundWindow = nullptr;
    ownedHost.reset();
}

long CSoundSystem::InitializeSound(ISoundHost* window, std::unique_ptr<AudioDevice> output)
{
    if (!output)
        return InitializeSoundOpening(window, [] { return OpenAudioDevice(); });
    if (!window)
        return 2;
    // A second set-up keeps the first output and answers its status, and the `output` given here
    // is destroyed on return. While the device is still pending, `device` is null and the answer
    // is 0.
    if (HasOutput())
        return device && device->Name() == "null" ? 1 : 0;
    Attach(window);
    device = std::move(output);
    return device->Name() == "null" ? 1 : 0;
}

long CSoundSystem::InitializeSoundOpening(ISoundHost* window, std::function<std::unique_ptr<AudioDevice>()> open,
                                         std::chrono::milliseconds bound)
{
    if (!window)
        return 2;
    if (HasOutput())
        return device && device->Name() == "null" ? 1 : 0;
    Attach(window);
    openBound = bound;
    // Nothing is opened here; `Device()` starts the opener on the first sound.
    opener = std::move(open);
    return 0;
}

AudioDevice* CSoundSystem::Device()
{
    if (!device && !opening && opener) {
        // NOTE: SDL reads its hints without a lock while it opens the audio device: the window
        // set its own hints while it opened, and none may be set while the device is opened.
        opening = std::make_unique<AudioDeviceOpening>(std::move(opener));
        // A moved-from std::function is only valid-but-unspecified, so it is set to null so that
        // this branch never runs again.
        opener = nullptr;
    }
    if (!device && opening) {
        // `Take` answers null both when opening failed and when `openBound` ran out. Either way
        // the silent device is installed, so later calls never wait again.
        device = opening->Take(openBound);
        if (!device) {
            DebugOutput(std::string_view("audio: no output device in time, sounds are timed but silent"));
            device = std::make_unique<NullAudioDevice>();
        }
    }
    return device.get();
}

void CSoundSystem::Attach(ISoundHost* window)
{
    soundWindow = window;
    // A failed registration leaves the ones after it unregistered.
    if ((msgSoundPlay = window->RegisterMessage(L"WM_IM_ONSOUNDPLAY")) != 0
        && (msgLabel = window->RegisterMessage(L"WM_IM_ONLABEL")) != 0
        && (msgSoundStop = window->RegisterMessage(L"WM_IM_ONSOUNDSTOP")) != 0)
        msgSoundPouse = window->RegisterMessage(L"WM_IM_ONSOUNDPOUSE");
    // Every message the host receives is routed here; `OnWindowMessage` answers false for any
    // message that is not one of the four.
    window->SetReceiver([this](uint32_t message, uint32_t wParam, int32_t lParam) {
        OnWindowMessage(message, wParam, lParam);
    });
}

long CSoundSystem::InitializeSound()
{
    // When a host is already attached, the call goes to the full overload, which then answers the
    // existing output's status.
    if (soundWindow)
        return InitializeSound(soundWindow);
    ownedHost = std::make_unique<WindowSoundHost>();
    return InitializeSound(ownedHost.get());
}

uint32_t CSoundSystem::CreateSoundFromBlob(std::wstring_view name)
{
    const std::span<const uint8_t> blob = FindNamedBlob(WideToUtf8(name));
    if (blob.empty())
        return CreateStream(name, [] { return nullptr; });
    return CreateSoundFromMemory(name, blob.data(), blob.size());
}

uint32_t CSoundSystem::CreateSoundFromMemory(std::wstring_view name, const void* data, size_t size)
{
    // `open` is invoked only inside `CreateStream`, before this call returns, while `data` and
    // `size` are still in scope. A null `data` yields no source, so the answer is 0.
    return CreateStream(name, [&] {
        return data ? SoundSource::FromMemory({ static_cast<const uint8_t*>(data), size }) : nullptr;
    });
}

uint32_t CSoundSystem::CreateSound(std::wstring_view name)
{
    if (const auto number = DecimalName(name)) {
        // Only the low 16 bits are kept: "65537" selects resource 1.
        const auto id = static_cast<uint16_t>(*number & 0xFFFF);
        return CreateStream(name, [&]() -> std::unique_ptr<SoundSource> {
            if (!resourceLookup)
                return nullptr;
            return SoundSource::FromMemory(resourceLookup(id), true);
        });
    }
    return CreateStream(name, [&] { return SoundSource::FromFile(WideToUtf8(name)); });
}

uint32_t CSoundSystem::CreateStream(std::wstring_view name,
                                    const std::function<std::unique_ptr<SoundSource>()>& open)
{
    // This may block on the first sound while the device is opened. It answers 0 before any
    // set-up.
    if (!Device())
        return 0;
    SourceRecord* record = nullptr;
    for (SourceRecord& r : sources) {
        if (r.name == name) {
            record = &r;
            break;
        }
    }
    if (record) {
        // A name whose source already has a stream answers that stream's id rather than making
        // another.
        for (auto& [id, stream] : streams) {
            if (stream->Source() == record->source.get()) {
                // The same sound asked for again: its stream is reused, its old end handlers go.
                stream->endSignal.disconnect_all_slots();
                return id;
            }
        }
        record->useCount += 1;
    } else {
        auto source = open();
        if (!source)
            return 0;
        // `push_back` may reallocate the vector, but streams point at the heap-held `SoundSource`,
        // not at the record, so existing streams keep valid pointers.
        sources.push_back(SourceRecord { std::move(source), 1, std::wstring(name) });
        record = &sources.back();
    }
    // `lastStreamId` advances only after a stream is valid, so a failed attempt leaves the next id
    // unchanged.
    const uint32_t id = lastStreamId + 1;
    if (streams.contains(id))
        return 0;
    auto stream = std::make_unique<CSoundStream>(this, record->source.get(), id);
    if (!stream->IsValid())
        return 0;
    lastStreamId = id;
    streams.emplace(id, std::move(stream));
    return id;
}

CSoundStream* CSoundSystem::FindStream(uint32_t id) const
{
    const auto it = streams.find(id);
    return it == streams.end() ? nullptr : it->second.get();
}

bool CSoundSystem::PlaySound(uint32_t id, bool loop)
{
    CSoundStream* stream = FindStream(id);
    if (!stream)
        return false;
    stream->Play(loop);
    return true;
}

bool CSoundSystem::StopSound(uint32_t id)
{
    CSoundStream* stream = FindStream(id);
    if (!stream)
        return false;
    stream->Stop();
    return true;
}

SoundConnection CSoundSystem::ConnectSoundEnd(uint32_t id, const SoundSignal::slot_type& slot)
{
    CSoundStream* stream = FindStream(id);
    if (!stream)
        return {};
    return stream->endSignal.connect(slot);
}

void CSoundSystem::AddSoundLabel(uint32_t id, uint32_t timeMs, const LabelSignal::slot_type& slot)
{
    CSoundStream* stream = FindStream(id);
    if (!stream)
        return;
    stream->AddLabelTime(timeMs);
    // Labels at the same `timeMs` share one signal, so every slot connected for that time fires
    // together.
    stream->labelSignals[timeMs].connect(slot);
}

void CSoundSystem::OnLabelMessage(uint32_t wParam, int32_t lParam)
{
    CSoundStream* stream = FindStream(wParam);
    if (!stream)
        return;
    // `lParam` carries the label time back as the map key.
    const auto it = stream->labelSignals.find(static_cast<uint32_t>(lParam));
    if (it != stream->labelSignals.end())
        FireSoundSignal(it->second, wParam, static_cast<uint32_t>(lParam));
}

bool CSoundSystem::OnWindowMessage(uint32_t message, uint32_t wParam, int32_t lParam)
{
    // Message ids left unregistered stay 0, so a 0 message is rejected first; it would otherwise
    // match one of those ids.
    if (message == 0)
        return false;
    if (message == msgLabel) {
        OnLabelMessage(wParam, lParam);
        return true;
    }
    if (message != msgSoundPlay && message != msgSoundPouse && message != msgSoundStop)
        return false;
    CSoundStream* stream = FindStream(wParam);
    // A message for a stream that no longer exists is still consumed.
    if (!stream)
        return true;
    if (message == msgSoundPlay) {
        FireSoundSignal(stream->playSignal, wParam);
    } else if (message == msgSoundPouse) {
        // The stream's own end handling runs before the end handlers fire.
        stream->OnEndMessage();
        FireSoundSignal(stream->endSignal, wParam);
    } else {
        FireSoundSignal(stream->stopSignal, wParam);
    }
    return true;
}
