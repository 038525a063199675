/*
 * Builds Ogg Vorbis data in memory with libvorbisenc and decodes it back through vorbisfile to get
 * reference PCM. FakeSoundHost queues posted messages and also keeps a full log, both under one
 * lock because decode threads may post; Pump delivers the queued messages on the calling thread.
 * Its timers fire by GetClock() whenever RunTimers is called. SoundRig ties these together: each
 * 10 ms Advance step moves the clock, feeds the capture device the frames now due, runs one pass
 * of every stream, then fires timers and pumps messages, in that order.
 */
#include "SoundTestSupport.h"

#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstring>
#include <random>

#include <gtest/gtest.h>

namespace {
// An Ogg page is its header bytes followed by its body bytes.
void AppendPage(std::vector<uint8_t>& out, const ogg_page& page)
{
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

struct MemoryReader {
    const std::vector<uint8_t>* bytes;
    size_t offset { 0 };
};

// Works like fread over the vector: it copies as many bytes as the request and the remaining data
// allow, and returns the number of whole items copied. A size of 0 returns 0.
size_t ReadMemory(void* into, size_t size, size_t count, void* state)
{
    auto* r = static_cast<MemoryReader*>(state);
    // The subtraction cannot go negative, because offset only ever grows by n, which is at most
    // the bytes remaining.
    const size_t n = std::min(size * count, r->bytes->size() - r->offset);
    std::memcpy(into, r->bytes->data() + r->offset, n);
    r->offset += n;
    return size ? n / size : 0;
}
} // namespace

std::vector<uint8_t> EncodeVorbis(int rate, int channels, uint32_t frames,
                                  const std::function<float(uint32_t, int)>& sample)
{
    vorbis_info info;
    vorbis_info_init(&info);
    // VBR quality 0.4. On refusal the test is marked failed and an empty vector is returned.
    if (vorbis_encode_init_vbr(&info, channels, rate, 0.4f) != 0) {
        vorbis_info_clear(&info);
        ADD_FAILURE() << "vorbisenc refused " << rate << " Hz x" << channels;
        return {};
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);

    std::vector<uint8_t> out;
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    // The header packets are flushed to their own pages, so the first audio packet starts a new
    // page.
    while (ogg_stream_flush(&stream, &page) != 0)
        AppendPage(out, page);

    const uint32_t chunk = 1024;
    uint32_t done = 0;
    int packets = 0;
    bool ended = false;
    // Input is fed 1024 frames at a time. Once all frames are written, each pass calls wrote(0) to
    // mark the end of input, and the loop ends only when a page carrying the end-of-stream flag
    // has been appended.
    while (!ended) {
        if (done < frames) {
            const uint32_t n = std::min(chunk, frames - done);
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            for (uint32_t i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = sample(done + i, c);
            vorbis_analysis_wrote(&dsp, static_cast<int>(n));
            done += n;
        } else {
            vorbis_analysis_wrote(&dsp, 0);
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                ogg_stream_packetin(&stream, &packet);
                // Small pages (a few packets each), so that tests can cut the stream up.
                const bool flush = ++packets % 8 == 0;
                while ((flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) != 0) {
                    AppendPage(out, page);
                    if (ogg_page_eos(&page))
                        ended = true;
                }
            }
        }
    }
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

std::vector<uint8_t> EncodeTone(int rate, int channels, double seconds)
{
    // The frame count is rounded, not truncated: 1.3 s at 8000 Hz gives 10400 frames.
    const auto frames = static_cast<uint32_t>(std::lround(seconds * rate));
    return EncodeVorbis(rate, channels, frames, [rate](uint32_t i, int c) {
        // Channel 0 is a 440 Hz sine and every other channel a 660 Hz sine, both at amplitude 0.5.
        const double hz = c == 0 ? 440.0 : 660.0;
        return static_cast<float>(0.5 * std::sin(2 * M_PI * hz * i / rate));
    });
}

std::vector<int16_t> DecodeAll(const std::vector<uint8_t>& ogg)
{
    MemoryReader reader { &ogg };
    OggVorbis_File file;
    // Only a read callback is given, so vorbisfile opens the stream as unseekable and reads it
    // straight through.
    const ov_callbacks callbacks { ReadMemory, nullptr, nullptr, nullptr };
    std::vector<int16_t> pcm;
    if (ov_open_callbacks(&reader, &file, nullptr, 0, callbacks) != 0) {
        ADD_FAILURE() << "reference decode could not open the stream";
        return pcm;
    }
    char chunk[8192];
    int bitstream = 0;
    for (;;) {
        // The arguments ask for little-endian, 2-byte, signed samples, which match int16_t on a
        // little-endian host.
        const long got = ov_read(&file, chunk, sizeof chunk, 0, 2, 1, &bitstream);
        // A hole only marks missing data, so decoding goes on past it. A result of 0 means end of
        // stream, and a negative value is an error; both stop the loop.
        if (got == OV_HOLE)
            continue;
        if (got <= 0)
            break;
        const size_t old = pcm.size();
        pcm.resize(old + static_cast<size_t>(got) / 2);
        std::memcpy(pcm.data() + old, chunk, static_cast<size_t>(got));
    }
    ov_clear(&file);
    return pcm;
}

// When failingName is set and matches, registration answers 0. Any other name keeps its first id;
// new ids count up from 0xC000 in order of first registration.
uint32_t FakeSoundHost::RegisterMessage(std::wstring_view name)
{
    if (!failingName.empty() && name == failingName)
        return 0;
    const auto it = registered.find(std::wstring(name));
    if (it != registered.end())
        return it->second;
    const auto id = static_cast<uint32_t>(0xC000 + registered.size());
    registered.emplace(std::wstring(name), id);
    return id;
}

bool FakeSoundHost::PostMessage(uint32_t message, uint32_t wParam, int32_t lParam)
{
    // The lock guards both queue and log, because decode threads may post while the test thread
    // pumps. The entry is timestamped with the clock in effect at that moment.
    std::lock_guard guard(queueLock);
    const PostedMessage posted { message, wParam, lParam, GetClock().Milliseconds() };
    queue.push_back(posted);
    log.push_back(posted);
    return true;
}

void FakeSoundHost::CheckThread()
{
    // A call from another thread is only recorded here; the test checks it later through
    // TimersTouchedOnlyByOwner.
    if (std::this_thread::get_id() != owner)
        foreignTimerCall = true;
}

int FakeSoundHost::AddTimer(uint32_t intervalMs)
{
    CheckThread();
    const int id = ++lastTimerId;
    // lastFired starts at the current time, so the first firing comes one full interval later.
    timers[id] = Timer { intervalMs, GetClock().Milliseconds(), {} };
    return id;
}

void FakeSoundHost::ConnectTimer(int id, std::function<void()> handler)
{
    CheckThread();
    const auto it = timers.find(id);
    if (it != timers.end())
        it->second.handlers.push_back(std::move(handler));
}

void FakeSoundHost::RemoveTimer(int id)
{
    CheckThread();
    timers.erase(id);
}

void FakeSoundHost::Pump()
{
    // The queue is swapped out under the lock and delivered after the lock is released. A receiver
    // that posts therefore cannot deadlock, and whatever it posts waits for the next Pump.
    std::vector<PostedMessage> taken;
    {
        std::lock_guard guard(queueLock);
        taken.swap(queue);
    }
    for (const auto& m : taken)
        if (receiver)
            receiver(m.message, m.wParam, m.lParam);
}

void FakeSoundHost::RunTimers()
{
    const uint32_t now = GetClock().Milliseconds();
    for (auto it = timers.begin(); it != timers.end();) {
        const int id = it->first;
        ++it;
        auto& timer = timers.at(id);
        // The subtraction is unsigned, so the comparison still holds if the millisecond count
        // wraps around.
        if (now - timer.lastFired < timer.interval)
            continue;
        timer.lastFired = now;
        const auto handlers = timer.handlers; // a handler may remove its own timer
        for (const auto& handler : handlers)
            handler();
    }
}

std::vector<PostedMessage> FakeSoundHost::Posted() const
{
    std::lock_guard guard(queueLock);
    return log;
}

std::vector<PostedMessage> FakeSoundHost::PostedOf(uint32_t message) const
{
    std::vector<PostedMessage> result;
    for (const auto& m : Posted())
        if (m.message == message)
            result.push_back(m);
    return result;
}

// With a capture rate above 0, the rig keeps a raw pointer to a capture device that the system
// itself owns; otherwise the system gets the null device and capture stays null.
SoundRig::SoundRig(int captureRate, int captureChannels)
    : rate(captureRate)
{
    std::unique_ptr<AudioDevice> device;
    if (captureRate > 0) {
        auto owned = std::make_unique<CaptureAudioDevice>(captureRate, captureChannels);
        capture = owned.get();
        device = std::move(owned);
    } else {
        device = std::make_unique<NullAudioDevice>();
    }
    system.InitializeSound(&host, std::move(device));
}

SoundRig::~SoundRig() = default;

// Running one pass here, before pumping, makes the first pass's posted messages visible as soon as
// Play returns.
bool SoundRig::Play(uint32_t id, bool loop)
{
    const bool result = system.PlaySound(id, loop);
    if (CSoundStream* stream = system.FindStream(id))
        stream->RunPass();
    host.Pump();
    return result;
}

bool SoundRig::Start(uint32_t id, bool loop)
{
    const bool result = system.PlaySound(id, loop);
    host.Pump();
    return result;
}

void SoundRig::Advance(uint32_t ms)
{
    // The clock moves in 10 ms steps and the count is rounded up: Advance(15) runs two steps, 20
    // ms in all.
    for (uint32_t step = 0; step < ms; step += 10) {
        clock.AdvanceMilliseconds(10);
        if (capture) {
            // Frames due by now at the capture rate, so that no fraction is ever lost.
            const uint64_t due = uint64_t(clock.Counter()) * static_cast<uint64_t>(rate) / 1'000'000;
            if (due > framesAdvanced) {
                capture->Advance(static_cast<uint32_t>(due - framesAdvanced));
                framesAdvanced = due;
            }
        }
        // Streams are visited from id 1 up to the first id with no stream, which relies on ids
        // being handed out without gaps.
        for (uint32_t id = 1; CSoundStream* stream = system.FindStream(id); ++id)
            stream->RunPass();
        host.RunTimers();
        host.Pump();
    }
}

uint32_t SoundRig::AdvanceUntilEnd(uint32_t id, uint32_t limitMs)
{
    // The loop stops at the first new end message or once limitMs has passed, and returns the
    // milliseconds used, in 10 ms steps.
    const uint32_t start = NowMs();
    const size_t before = EndsOf(id);
    while (EndsOf(id) == before && NowMs() - start < limitMs)
        Advance(10);
    return NowMs() - start;
}

size_t SoundRig::EndsOf(uint32_t id) const
{
    size_t n = 0;
    // An end is counted as a MsgSoundPouse post whose wParam is this id.
    for (const auto& m : host.PostedOf(system.MsgSoundPouse()))
        n += m.wParam == id;
    return n;
}
