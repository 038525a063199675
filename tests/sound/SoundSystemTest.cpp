/*
 * Checks how CSoundSystem hands out ids, tells resource names from file names, registers its
 * window messages, turns those messages into stream signals and copes with damaged Ogg data; the
 * last test drives SoundSource on its own. Each test builds its own SoundRig, so the system, fake
 * host and manual clock start fresh every time. Most tests share the one Tone() encoding, and
 * playback runs only as far as the rig advances it, so every outcome is deterministic.
 */
#include "SoundTestSupport.h"

#include "platform/MessageCodes.h"
#include "platform/Text.h"
#include "sound/SoundSource.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

namespace {
// Encoded once, on first use, and kept for the rest of the process, so the references handed out
// stay valid. At 8000 Hz, 0.7 s gives 5600 mono frames.
const std::vector<uint8_t>& Tone()
{
    static const auto bytes = EncodeTone(8000, 1, 0.7);
    return bytes;
}

// Byte offsets of the Ogg pages in `ogg`.
std::vector<size_t> PageStarts(const std::vector<uint8_t>& ogg)
{
    // Matches the four-byte page capture pattern wherever it occurs, and collects the offsets in
    // ascending order.
    std::vector<size_t> starts;
    for (size_t i = 0; i + 4 <= ogg.size(); ++i)
        if (ogg[i] == 'O' && ogg[i + 1] == 'g' && ogg[i + 2] == 'g' && ogg[i + 3] == 'S')
            starts.push_back(i);
    return starts;
}
} // namespace

// Failed opens (junk bytes, a missing file, the unknown resource 777, a null pointer) answer 0 and
// use up no id, so the two good sounds get 1 and 2 with the failures in between.
TEST(SoundSystem, IdsStartAtOneAndAFailedOpenUsesNone)
{
    SoundRig rig;
    const std::vector<uint8_t> junk(500, 0x5A);
    EXPECT_EQ(rig.system.CreateSoundFromMemory(L"junk", junk.data(), junk.size()), 0u);
    EXPECT_EQ(rig.system.CreateSoundFromMemory(L"a", Tone().data(), Tone().size()), 1u);
    EXPECT_EQ(rig.system.CreateSound(L"/nonexistent/sound.ogg"), 0u);
    EXPECT_EQ(rig.system.CreateSound(L"777"), 0u) << "no such resource";
    EXPECT_EQ(rig.system.CreateSoundFromMemory(L"b", Tone().data(), Tone().size()), 2u);
    EXPECT_EQ(rig.system.CreateSoundFromMemory(L"null", nullptr, 10), 0u);
}

// Asking again for "141" while it plays returns the same stream. The handler connected before that
// second request never hears the end, and the one connected after it does. The next new sound gets
// 2, which shows the repeated request allocated nothing.
TEST(SoundSystem, AskingAgainForANameReturnsItsStreamAndDropsItsEndHandlers)
{
    SoundRig rig;
    rig.system.SetResourceLookup([](uint16_t id) {
        return id == 141 ? std::span<const uint8_t>(Tone()) : std::span<const uint8_t>();
    });
    const uint32_t first = rig.system.CreateSound(L"141");
    ASSERT_EQ(first, 1u);
    long oldEnds = 0, newEnds = 0;
    rig.system.ConnectSoundEnd(first, [&](uint32_t) { return ++oldEnds, 0L; });
    ASSERT_TRUE(rig.Play(first, false));
    EXPECT_EQ(rig.system.CreateSound(L"141"), first) << "asked again while it plays";
    rig.system.ConnectSoundEnd(first, [&](uint32_t) { return ++newEnds, 0L; });
    rig.AdvanceUntilEnd(first, 3000);
    EXPECT_EQ(oldEnds, 0);
    EXPECT_EQ(newEnds, 1);
    EXPECT_EQ(rig.system.CreateSoundFromMemory(L"other", Tone().data(), Tone().size()), 2u);
}

// The lookup hands back Tone() for any id, so every name parsed as a resource opens. Names parsed
// as files fail, because no such file exists, and the lookup is never asked. 65677 - 65536 = 141,
// and 4294967295 keeps 0xFFFF = 65535 in its low 16 bits.
TEST(SoundSystem, DecimalNamesAreResourcesAndOtherNamesAreFiles)
{
    SoundRig rig;
    std::vector<int> asked;
    rig.system.SetResourceLookup([&](uint16_t id) {
        asked.push_back(id);
        return std::span<const uint8_t>(Tone());
    });
    struct Case {
        const wchar_t* name;
        int resource; // -1: opened as a file
    };
    const Case cases[] = {
        { L"0141", 141 },        // leading zeros
        { L"65677", 141 },       // the low 16 bits
        { L"4294967295", 65535 },
        { L"4294967296", -1 },   // does not fit in 32 bits
        { L"14a", -1 },
        { L" 141", -1 },
        { L"", -1 },
    };
    for (const Case& c : cases) {
        asked.clear();
        const uint32_t id = rig.system.CreateSound(c.name);
        if (c.resource < 0) {
            EXPECT_EQ(id, 0u) << "no such file";
            EXPECT_TRUE(asked.empty());
        } else {
            EXPECT_NE(id, 0u);
            EXPECT_EQ(asked, std::vector<int> { c.resource });
        }
    }
}

TEST(SoundSystem, PlaysAFileWhole)
{
    // The non-ASCII file name goes through Utf8ToWide before it reaches CreateSound.
    const auto path = std::filesystem::temp_directory_path() / "tirlan-sound-test-тон.ogg";
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(Tone().data()), static_cast<std::streamsize>(Tone().size()));
    }
    SoundRig rig(8000, 2);
    const uint32_t id = rig.system.CreateSound(Utf8ToWide(path.string()));
    // The file is deleted before playback, so the stream has to play without opening the path
    // again.
    std::filesystem::remove(path);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(rig.Play(id, false));
    rig.AdvanceUntilEnd(id, 3000);
    // 5600 mono frames of 2 bytes each; a resource sound, by contrast, has its tail trimmed.
    EXPECT_EQ(rig.system.FindStream(id)->BytesDecoded(), 5600u * 2) << "files are not trimmed";
}

// No sound exists yet, so ids 0, 1 and 99 are all unknown. Label calls on unknown ids must simply
// do nothing.
TEST(SoundSystem, UnknownIdsAnswerFalseAndConnectNothing)
{
    SoundRig rig;
    for (const uint32_t id : { 0u, 1u, 99u }) {
        EXPECT_FALSE(rig.system.PlaySound(id, false));
        EXPECT_FALSE(rig.system.StopSound(id));
        EXPECT_FALSE(rig.system.ConnectSoundEnd(id, [](uint32_t) { return 0L; }).connected());
        rig.system.AddSoundLabel(id, 10, [](uint32_t, uint32_t) { return 0L; });
        rig.system.OnLabelMessage(id, 10);
    }
    const uint32_t id = rig.system.CreateSoundFromMemory(L"a", Tone().data(), Tone().size());
    // The final check also requires that this Stop of a stream that never played posts no message.
    EXPECT_TRUE(rig.system.StopSound(id)) << "the stream exists, though it was not playing";
    EXPECT_TRUE(rig.host.Posted().empty());
}

// The fake host returns the same id each time a name is registered again, so equal ids prove the
// system registered exactly these names.
TEST(SoundSystem, MessagesAreRegisteredByNameAndAFailureSkipsTheRest)
{
    {
        SoundRig rig;
        const uint32_t ids[] = { rig.system.MsgSoundPlay(), rig.system.MsgLabel(), rig.system.MsgSoundStop(),
                                 rig.system.MsgSoundPouse() };
        EXPECT_EQ(ids[0], rig.host.RegisterMessage(L"WM_IM_ONSOUNDPLAY"));
        EXPECT_EQ(ids[1], rig.host.RegisterMessage(L"WM_IM_ONLABEL"));
        EXPECT_EQ(ids[2], rig.host.RegisterMessage(L"WM_IM_ONSOUNDSTOP"));
        EXPECT_EQ(ids[3], rig.host.RegisterMessage(L"WM_IM_ONSOUNDPOUSE"));
    }
    FakeSoundHost host;
    // Once the label registration answers 0, the stop and pause registrations after it are also
    // left at 0, while the play message registered before it keeps its id.
    host.failingName = L"WM_IM_ONLABEL";
    CSoundSystem system;
    system.InitializeSound(&host, std::make_unique<NullAudioDevice>());
    EXPECT_NE(system.MsgSoundPlay(), 0u);
    EXPECT_EQ(system.MsgLabel(), 0u);
    EXPECT_EQ(system.MsgSoundStop(), 0u);
    EXPECT_EQ(system.MsgSoundPouse(), 0u);
    // With three ids left at 0, a message numbered 0 must still not be taken for one of them.
    EXPECT_FALSE(system.OnWindowMessage(0, 1, 0)) << "message 0 is nobody's";
}

// The stop message is delivered by hand before any play, hence "stop 1" comes first. The label at
// 250 ms fits inside the 0.7 s tone, so it comes before the end. WM_USER is not one of the
// registered messages, so it answers false and signals nothing.
TEST(SoundSystem, TheWindowProcedureTurnsMessagesIntoSignals)
{
    SoundRig rig;
    const uint32_t id = rig.system.CreateSoundFromMemory(L"a", Tone().data(), Tone().size());
    CSoundStream* stream = rig.system.FindStream(id);
    std::vector<std::string> heard;
    stream->playSignal.connect([&](uint32_t s) { return heard.push_back("play " + std::to_string(s)), 0L; });
    stream->stopSignal.connect([&](uint32_t s) { return heard.push_back("stop " + std::to_string(s)), 0L; });
    rig.system.ConnectSoundEnd(id, [&](uint32_t s) { return heard.push_back("end " + std::to_string(s)), 0L; });
    rig.system.AddSoundLabel(id, 250, [&](uint32_t s, uint32_t t) {
        return heard.push_back("label " + std::to_string(s) + " " + std::to_string(t)), 0L;
    });
    EXPECT_TRUE(rig.system.OnWindowMessage(rig.system.MsgSoundStop(), id, 0));
    ASSERT_TRUE(rig.Play(id, false));
    rig.AdvanceUntilEnd(id, 3000);
    EXPECT_FALSE(rig.system.OnWindowMessage(WM_USER, id, 0));
    const std::vector<std::string> expected { "stop 1", "play 1", "label 1 250", "end 1" };
    EXPECT_EQ(heard, expected);
}

// Damaged inputs must either fail to open (id 0) or play through to exactly one end message.
TEST(SoundSystem, DamagedSoundsAnswerZeroOrPlayToTheirEnd)
{
    const auto& good = Tone();
    const auto pages = PageStarts(good);
    ASSERT_GE(pages.size(), 4u);
    std::vector<uint8_t> flipped = good;
    // A fixed seed keeps the flipped bytes and the random input the same on every run.
    std::mt19937 random(7);
    // Every 37th byte from the fourth page on is XORed, which leaves the pages before it intact so
    // the stream still opens.
    for (size_t i = pages[3]; i < flipped.size(); i += 37)
        flipped[i] ^= static_cast<uint8_t>(random());
    std::vector<uint8_t> random_bytes(4000);
    for (auto& b : random_bytes)
        b = static_cast<uint8_t>(random());
    // pages[2] is taken as the offset where the audio pages begin, so a prefix of that length
    // holds the headers and nothing else.
    const size_t audio = pages[2];
    const auto prefix = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(n)); };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool opens;
    };
    const Case cases[] = {
        { "empty", {}, false },
        { "random", random_bytes, false },
        { "cut inside the first header", prefix(20), false },
        { "headers only", prefix(audio), true },
        { "cut in the middle of the audio", prefix(audio + (good.size() - audio) / 2), true },
        { "bytes flipped in the audio", flipped, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SoundRig rig(8000, 2);
        const uint32_t id = rig.system.CreateSoundFromMemory(L"damaged", c.bytes.data(), c.bytes.size());
        EXPECT_EQ(id != 0, c.opens);
        if (id == 0)
            continue;
        ASSERT_TRUE(rig.Play(id, false));
        rig.AdvanceUntilEnd(id, 4000);
        EXPECT_EQ(rig.EndsOf(id), 1u);
    }
    SoundRig rig;
    // A 3-channel sound must fail to open.
    const auto three = EncodeTone(8000, 3, 0.2);
    EXPECT_EQ(rig.system.CreateSoundFromMemory(L"three", three.data(), three.size()), 0u)
        << "only mono and stereo are laid out as the buffers expect";
}

// With one middle page removed, the reference decode skips the hole (DecodeAll ignores OV_HOLE).
// SoundSource must give back exactly the same bytes and the same count.
TEST(SoundSystem, AHoleInTheStreamIsSkippedNotCounted)
{
    const auto ogg = EncodeTone(8000, 1, 3.0);
    const auto pages = PageStarts(ogg);
    ASSERT_GE(pages.size(), 6u);
    // Take one audio page out of the middle.
    const size_t cut = pages.size() / 2;
    std::vector<uint8_t> holed(ogg.begin(), ogg.begin() + static_cast<long>(pages[cut]));
    holed.insert(holed.end(), ogg.begin() + static_cast<long>(pages[cut + 1]), ogg.end());
    const auto reference = DecodeAll(holed);
    const auto whole = DecodeAll(ogg);
    ASSERT_LT(reference.size(), whole.size());

    auto source = SoundSource::FromMemory(holed);
    ASSERT_TRUE(source);
    // The buffer is sized for the whole undamaged decode in bytes plus 4096, and filled with 0xEE,
    // so any write beyond the returned count would show.
    std::vector<uint8_t> pcm(whole.size() * 2 + 4096, 0xEE);
    const uint32_t got = source->Read(pcm.data(), static_cast<uint32_t>(pcm.size()));
    EXPECT_EQ(got, reference.size() * 2) << "every byte after the hole, no negative counts";
    EXPECT_EQ(std::memcmp(pcm.data(), reference.data(), got), 0);
    EXPECT_EQ(pcm[got], 0xEE) << "nothing written beyond the count";
}
