// The texture table: names, slots, references, the free list, acquisition from resources
// and files, damaged input, memory pressure and device loss.

#include "GraphicsFixture.h"

#include "graphics/Skin.h"
#include "platform/Clock.h"

#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

using TextureTable = GraphicsTest;

// Alpha alternates between 90 on even columns and 255 on odd ones. The uint8_t casts wrap on wide
// pictures, which is harmless because both sides of each comparison use the same function.
Rgba Tinted(int x, int y) { return Rgba { uint8_t(x * 3), uint8_t(y * 5), 100, uint8_t(x % 2 ? 255 : 90) }; }

std::filesystem::path WriteTempFile(const std::string& name, const std::vector<uint8_t>& bytes)
{
    // The process id in the name keeps parallel test runs from sharing a file.
    auto path = std::filesystem::temp_directory_path() / ("tirlan-graphics-" + std::to_string(::getpid()) + "-" + name);
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // its path is returned.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

TEST_F(TextureTable, SameNameTwiceSharesOneSlot)
{
    auto png = MakePng(4, 4, Tinted);
    int first = manager->RegisterTexture(L"picture", png);
    // The second registration only adds a reference, which is why the 100 garbage bytes cause no
    // failure.
    std::vector<uint8_t> garbage(100, 0x11); // not decoded: the name is live already
    int second = manager->RegisterTexture(L"picture", garbage);
    // An empty table hands out index 0 first.
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, first);
    EXPECT_EQ(manager->Slot(first)->refCount, 2);
    EXPECT_EQ(manager->SlotCount(), 1);

    manager->ReleaseTexture(first);
    // One release of two leaves the slot and its name in place.
    EXPECT_EQ(manager->FindTexture(L"picture"), first);
    manager->ReleaseTexture(L"picture");
    // FindTexture answers SlotCount() for a name it does not hold; once the last reference goes,
    // the slot is freed and Slot answers null.
    EXPECT_EQ(manager->FindTexture(L"picture"), manager->SlotCount());
    EXPECT_EQ(manager->Slot(first), nullptr);
}

TEST_F(TextureTable, NumberedNamesAndFilePaths)
{
    auto png = MakePng(6, 3, Tinted);
    InstallNumberedResource(9102, png);
    int plain = manager->AcquireTexture(L"9102");
    // "9102" and "09102" are distinct names, so they get separate slots even though both load
    // resource 9102 and so have equal texels.
    int zeros = manager->AcquireTexture(L"09102");
    ASSERT_NE(plain, manager->SlotCount());
    ASSERT_NE(zeros, manager->SlotCount());
    EXPECT_NE(plain, zeros);
    EXPECT_EQ(manager->Slot(plain)->Texels(), manager->Slot(zeros)->Texels());
    EXPECT_EQ(manager->Slot(zeros)->name, L"09102");
    // The id is the low 16 bits of the number: 74638 = 65536 + 9102.
    int wrapped = manager->AcquireTexture(L"74638");
    ASSERT_NE(wrapped, manager->SlotCount());
    EXPECT_EQ(manager->Slot(wrapped)->Texels(), manager->Slot(plain)->Texels());

    // Not a number: a file path. "9102a" names no file.
    int before = manager->SlotCount();
    // A failed acquisition answers SlotCount() rather than an index.
    EXPECT_EQ(manager->AcquireTexture(L"9102a"), before);
    auto path = WriteTempFile("picture.png", png);
    std::wstring wide = path.wstring();
    int fromFile = manager->AcquireTexture(wide);
    ASSERT_NE(fromFile, manager->SlotCount());
    // imageRect holds the picture's own size, not the rounded texture size.
    EXPECT_EQ(manager->Slot(fromFile)->imageRect, (RECT { 0, 0, 6, 3 }));
    // Acquiring the same path again reuses the slot by name and raises its count to 2.
    EXPECT_EQ(manager->AcquireTexture(wide), fromFile);
    EXPECT_EQ(manager->Slot(fromFile)->refCount, 2);
    std::filesystem::remove(path);
}

TEST_F(TextureTable, FreedIndicesAreReusedLastInFirstOut)
{
    for (int i = 0; i < 6; ++i)
        ASSERT_EQ(MakeTexture(L"t" + std::to_wstring(i), 2, 2, Tinted), i);
    manager->ReleaseTexture(3);
    manager->ReleaseTexture(5);
    // Index 3 was released first and 5 last, so 5 comes back first, then 3; only after that does
    // the table grow to index 6.
    EXPECT_EQ(MakeTexture(L"new1", 2, 2, Tinted), 5);
    EXPECT_EQ(MakeTexture(L"new2", 2, 2, Tinted), 3);
    EXPECT_EQ(MakeTexture(L"new3", 2, 2, Tinted), 6);
    EXPECT_EQ(manager->SlotCount(), 7);
}

TEST_F(TextureTable, ReferenceOperationsOnFreeOrOutOfRangePositions)
{
    int a = MakeTexture(L"a", 2, 2, Tinted);
    int b = MakeTexture(L"b", 2, 2, Tinted);
    manager->ReleaseTexture(a);
    // AddTextureRef answers SlotCount() for a freed, out-of-range or negative index and changes
    // nothing.
    EXPECT_EQ(manager->AddTextureRef(a), manager->SlotCount());
    EXPECT_EQ(manager->AddTextureRef(99), manager->SlotCount());
    EXPECT_EQ(manager->AddTextureRef(-1), manager->SlotCount());
    // Index 2 is one past the last slot, so each of these releases finds no live slot and b keeps
    // its single reference.
    for (int index : { a, -1, 2, 99 })
        manager->ReleaseTexture(index); // ignored
    manager->ReleaseTexture(L"nobody");
    EXPECT_EQ(manager->Slot(b)->refCount, 1);
    EXPECT_EQ(manager->AddTextureRef(b), b);
    EXPECT_EQ(manager->Slot(b)->refCount, 2);
}

TEST_F(TextureTable, TextureSizesArePowersOfTwoAroundTheImage)
{
    struct Case {
        int width, height, textureWidth, textureHeight;
    } cases[] = { { 350, 350, 512, 512 }, { 1, 1, 1, 1 }, { 97, 58, 128, 64 }, { 800, 600, 1024, 1024 },
        { 2, 19, 2, 32 } };
    for (const Case& c : cases) {
        auto png = MakePng(c.width, c.height, Tinted, { PNG_COLOR_TYPE_RGB, 8 });
        std::wstring name = std::to_wstring(c.width) + L"x" + std::to_wstring(c.height);
        int index = manager->RegisterTexture(name, png);
        const TextureSlot* slot = manager->Slot(index);
        ASSERT_TRUE(slot) << c.width << "x" << c.height;
        EXPECT_EQ(slot->imageRect, (RECT { 0, 0, c.width, c.height }));
        EXPECT_EQ(slot->textureWidth, c.textureWidth);
        EXPECT_EQ(slot->textureHeight, c.textureHeight);
        ASSERT_EQ(slot->Texels().size(), size_t(c.textureWidth) * size_t(c.textureHeight) * 4);
        // An RGB picture is opaque everywhere inside the image, transparent outside.
        EXPECT_EQ(slot->AlphaAt(c.width - 1, c.height - 1), 255);
        EXPECT_EQ(slot->AlphaAt(0, 0), 255);
        // Column c.width lies outside the picture, so it reads as transparent.
        EXPECT_EQ(slot->AlphaAt(c.width, 0), 0);
        if (c.textureWidth > c.width) {
            // Byte width * 4 + 3 is the alpha of row 0's first texel past the picture, which
            // exists only when the texture is wider.
            EXPECT_EQ(slot->Texels()[size_t(c.width) * 4 + 3], 0);
        }
    }
}

TEST_F(TextureTable, PixelCopyHoldsTheTexelsForHitTests)
{
    int index = manager->RegisterTexture(L"tinted", MakePng(5, 3, Tinted));
    const TextureSlot* slot = manager->Slot(index);
    ASSERT_TRUE(slot);
    // A 5-wide picture rounds up to 8, so texture rows are 8 texels long.
    ASSERT_EQ(slot->textureWidth, 8);
    const std::vector<uint8_t> texels = slot->Texels();
    ASSERT_FALSE(texels.empty());
    // Texel (3, 2) is found with the texture width as the row length: (8 * 2 + 3) * 4 = 76.
    const uint8_t* texel = texels.data() + (size_t(slot->textureWidth) * 2 + 3) * 4;
    Rgba want = Tinted(3, 2);
    EXPECT_EQ(texel[0], want.b);
    EXPECT_EQ(texel[1], want.g);
    EXPECT_EQ(texel[2], want.r);
    EXPECT_EQ(texel[3], want.a);
    // Column 0 is even, so Tinted gives it alpha 90.
    EXPECT_EQ(slot->AlphaAt(0, 0), 90);
    EXPECT_EQ(slot->AlphaAt(1, 0), 255);
}

TEST_F(TextureTable, BadInputFailsAndLeavesTheTableUnchanged)
{
    auto png = MakePng(30, 30, Tinted);
    auto jpeg = MakeJpeg(30, 30, Tinted);
    // The first halves of the PNG and the JPEG go in as resources 9200 and 9201; 9202 has byte 40
    // inverted, and the file keeps only 50 bytes.
    InstallNumberedResource(9200, std::vector<uint8_t>(png.begin(), png.begin() + long(png.size() / 2)));
    InstallNumberedResource(9201, std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + long(jpeg.size() / 2)));
    std::vector<uint8_t> corrupt = png;
    corrupt[40] ^= 0xFF;
    InstallNumberedResource(9202, corrupt);
    auto brokenFile = WriteTempFile("broken.png", std::vector<uint8_t>(png.begin(), png.begin() + 50));
    auto folder = std::filesystem::temp_directory_path();

    int kept = MakeTexture(L"kept", 3, 3, Tinted);
    // Creating and releasing at once leaves index 1 free, so count is 2.
    manager->ReleaseTexture(MakeTexture(L"freed", 3, 3, Tinted)); // leaves one free position
    int count = manager->SlotCount();

    struct Case {
        const char* what;
        std::function<int()> attempt;
        std::wstring name;
    } cases[] = {
        { "truncated PNG resource", [&] { return manager->AcquireTexture(L"9200"); }, L"9200" },
        { "truncated JPEG resource", [&] { return manager->AcquireTexture(L"9201"); }, L"9201" },
        { "corrupt PNG resource", [&] { return manager->AcquireTexture(L"9202"); }, L"9202" },
        { "unknown id", [&] { return manager->AcquireTexture(L"9299"); }, L"9299" },
        { "id zero", [&] { return manager->AcquireTexture(L"0"); }, L"0" },
        { "missing file", [&] { return manager->AcquireTexture(L"/nonexistent/picture.png"); },
            L"/nonexistent/picture.png" },
        { "a folder", [&] { return manager->AcquireTexture(folder.wstring()); }, folder.wstring() },
        { "broken file", [&] { return manager->AcquireTexture(brokenFile.wstring()); }, brokenFile.wstring() },
        { "empty name", [&] { return manager->AcquireTexture(L""); }, L"" },
        { "garbage blob", [&] { return manager->RegisterTexture(L"junk", std::vector<uint8_t>(64, 7)); }, L"junk" },
        { "empty blob", [&] { return manager->RegisterTexture(L"nothing", {}); }, L"nothing" },
        { "blank of no size", [&] { return manager->CreateBlankTexture(L"blank", 0, 10); }, L"blank" },
        { "blank too large", [&] { return manager->CreateBlankTexture(L"huge", 1 << 20, 4); }, L"huge" },
    };
    for (const Case& c : cases) {
        // Each failure must answer SlotCount(), leave the slot count as it was, and register no
        // name.
        EXPECT_EQ(c.attempt(), count) << c.what;
        EXPECT_EQ(manager->SlotCount(), count) << c.what;
        EXPECT_EQ(manager->FindTexture(c.name), count) << c.what;
    }
    // The free position is still the next one handed out.
    EXPECT_EQ(MakeTexture(L"after", 2, 2, Tinted), 1);
    EXPECT_EQ(manager->Slot(kept)->refCount, 1);
    std::filesystem::remove(brokenFile);
}

TEST_F(TextureTable, MemoryPressureEvictsAnotherTextureAndRetries)
{
    // Room for two 64 x 64 textures.
    display->SetTextureMemoryLimit(2 * 64 * 64 * 4);
    int a = MakeTexture(L"a", 64, 64, Solid(Rgba { 255, 0, 0, 255 }));
    int b = MakeTexture(L"b", 64, 64, Solid(Rgba { 0, 255, 0, 255 }));
    // The third texture fits only because another is evicted.
    int c = MakeTexture(L"c", 64, 64, Solid(Rgba { 0, 0, 255, 255 }));
    ASSERT_NE(c, manager->SlotCount());
    EXPECT_FALSE(manager->Slot(a)->textureObject); // the first in index order gave way
    EXPECT_TRUE(manager->Slot(b)->textureObject);
    // An evicted slot still has its pixels, so it can be restored without the source.
    EXPECT_TRUE(manager->Slot(a)->HasPixels());

    // Drawing the evicted one brings it back (and evicts another in turn).
    manager->DrawQuad(a, RECT { 0, 0, 64, 64 }, nullptr, 0xFFFFFFFF, 0.0f);
    EXPECT_TRUE(manager->Slot(a)->textureObject);
    EXPECT_EQ(Pixel(10, 10), 0xFFFF0000u);

    // Nothing can give way to a texture larger than all memory: a failure answer, no throw.
    int count = manager->SlotCount();
    // 200 * 200 * 4 = 160000 bytes exceeds the whole 32768-byte limit, so evicting every other
    // texture cannot make room.
    EXPECT_EQ(MakeTexture(L"big", 200, 200, Tinted), count);
    EXPECT_EQ(manager->FindTexture(L"big"), count);
}

TEST_F(TextureTable, DeviceLossEvictsEverythingAndDrawingRestores)
{
    int picture = MakeTexture(L"picture", 8, 8, Solid(Rgba { 10, 200, 30, 255 }));
    EXPECT_FALSE(manager->IsDeviceLost());
    // Reporting a reset as lost marks the device lost until RecoverDevice succeeds, and recovery
    // leaves the textures evicted.
    display->NotifyReset(true);
    EXPECT_TRUE(manager->IsDeviceLost());
    EXPECT_TRUE(manager->RecoverDevice());
    EXPECT_FALSE(manager->IsDeviceLost());
    EXPECT_FALSE(manager->Slot(picture)->textureObject);
    manager->Clear();
    manager->DrawQuad(picture, RECT { 0, 0, 8, 8 }, nullptr, 0xFFFFFFFF, 0.0f);
    // 0xFF0AC81E is opaque (10, 200, 30) in ARGB, which proves the evicted texels were uploaded
    // again.
    EXPECT_EQ(Pixel(4, 4), 0xFF0AC81Eu);
}

TEST_F(TextureTable, TexturesInOrdinaryMemoryKeepACopyOnlyWhileEvicted)
{
    // The software display's textures are read where they lie: no second copy of the texels.
    int picture = manager->RegisterTexture(L"tinted", MakePng(5, 3, Tinted));
    const TextureSlot* slot = manager->Slot(picture);
    ASSERT_TRUE(slot);
    EXPECT_TRUE(slot->copy.empty());
    EXPECT_TRUE(slot->HasPixels());
    EXPECT_EQ(slot->AlphaAt(3, 2), Tinted(3, 2).a);
    const std::vector<uint8_t> texels = slot->Texels();
    // The 5 x 3 picture rounds up to 8 x 4, which gives 128 bytes.
    ASSERT_EQ(texels.size(), size_t(8 * 4 * 4));

    // Giving the texture object up keeps the texels in a copy, which goes again on restoring.
    manager->EvictTexture(picture);
    EXPECT_FALSE(slot->textureObject);
    // Eviction copies exactly the texels the texture held; restoring empties the copy again.
    EXPECT_EQ(slot->copy, texels);
    EXPECT_EQ(slot->AlphaAt(3, 2), Tinted(3, 2).a);
    manager->RestoreTexture(picture);
    EXPECT_TRUE(slot->textureObject);
    EXPECT_TRUE(slot->copy.empty());
    EXPECT_EQ(slot->Texels(), texels);
}

TEST_F(TextureTable, OnlyTheImagePartOfAPowerOfTwoTextureTakesMemory)
{
    // A 350 x 350 picture reports a 512 x 512 texture but stores 352 x 350 texels (whole
    // blocks of 16 across); drawn and hit-tested as before.
    const size_t before = display->TextureMemoryInUse();
    int picture = manager->RegisterTexture(L"350", MakePng(350, 350, Tinted));
    const TextureSlot* slot = manager->Slot(picture);
    ASSERT_TRUE(slot);
    EXPECT_EQ(slot->textureWidth, 512);
    EXPECT_EQ(slot->textureHeight, 512);
    // 352 * 350 * 4 = 492800 bytes are charged, not the 1048576 a full 512 x 512 texture would
    // take.
    EXPECT_EQ(display->TextureMemoryInUse() - before, size_t(352) * 350 * 4);
    // Texels still gives the full 512 x 512 layout, with zeros outside the picture.
    EXPECT_EQ(slot->Texels().size(), size_t(512) * 512 * 4);
    EXPECT_EQ(slot->AlphaAt(349, 349), Tinted(349, 349).a);
    EXPECT_EQ(slot->TexelAlpha(400, 400), 0);
    // Drawn unscaled, the picture's last column lands texel for pixel.
    manager->Clear();
    // The quad is 350 wide and starts at x = -100, so the picture is drawn unscaled and its column
    // 349 lands on pixel 249.
    manager->DrawQuad(picture, RECT { -100, 0, 250, 350 }, nullptr, 0xFFFFFFFF, 0.0f);
    // Column 349 is odd, so Tinted makes it opaque and the drawn pixel is the colour itself.
    const Rgba want = Tinted(349, 7);
    ASSERT_EQ(want.a, 255);
    EXPECT_EQ(Pixel(249, 7), 0xFF000000u | uint32_t(want.r) << 16 | uint32_t(want.g) << 8 | want.b);
}

TEST_F(TextureTable, SnapshotOfAnEvictedTextureKeepsItsCopy)
{
    int picture = MakeTexture(L"picture", 4, 4, Tinted);
    std::vector<uint8_t> before = manager->Slot(picture)->Texels();
    manager->EvictTexture(picture);
    // Snapshotting an evicted texture must keep the copy rather than replace it from the absent
    // texture object.
    manager->SnapshotTexture(picture);
    EXPECT_EQ(manager->Slot(picture)->Texels(), before);
    manager->RestoreTexture(picture);
    EXPECT_TRUE(manager->Slot(picture)->textureObject);
}

TEST_F(TextureTable, BlankTexturesUpdatePitchAndSnapshot)
{
    int blank = manager->CreateBlankTexture(L"text", 20, 10);
    ASSERT_NE(blank, manager->SlotCount());
    const TextureSlot* slot = manager->Slot(blank);
    // 20 x 10 rounds up to 32 x 16.
    EXPECT_EQ(slot->textureWidth, 32);
    EXPECT_EQ(slot->textureHeight, 16);
    EXPECT_EQ(slot->AlphaAt(5, 5), 0);
    // The pitch is at least the 32 texels times 4 bytes and may be wider.
    EXPECT_GE(manager->TexturePitch(blank), 32 * 4);
    int seenHeight = 0;
    manager->UpdateTexture(blank, [&](uint8_t* texels, int pitch, int height) {
        // The callback is given the picture's height of 10, not the texture's 16.
        seenHeight = height;
        // Byte 5 * pitch + 23 is the alpha of texel (5, 5).
        texels[5 * pitch + 5 * 4 + 3] = 200;
    });
    EXPECT_EQ(seenHeight, 10);
    EXPECT_EQ(slot->AlphaAt(5, 5), 0); // the copy follows only on request
    manager->SnapshotTexture(blank);
    EXPECT_EQ(slot->AlphaAt(5, 5), 200);
    // An update of an evicted texture restores it first.
    manager->EvictTexture(blank);
    manager->UpdateTexture(blank, [](uint8_t*, int, int) { });
    EXPECT_TRUE(slot->textureObject);
    // An invalid index has a pitch of 0.
    EXPECT_EQ(manager->TexturePitch(99), 0);
}

TEST_F(TextureTable, PicturesKeptCompressedCostNoMemoryWhileOnlyTheirRegistrationHoldsThem)
{
    const std::vector<uint8_t> png = MakePng(40, 30, Tinted); // outlives the table, as program data does
    const int picture = manager->RegisterTexture(L"kept", png);
    ASSERT_NE(picture, manager->SlotCount());
    const TextureSlot* slot = manager->Slot(picture);
    const std::vector<uint8_t> texels = slot->Texels();
    const size_t registered = display->TextureMemoryInUse();
    // The bytes are held by reference to decode again later, so png must stay alive.
    manager->KeepCompressedWhileUnheld(picture, png);
    EXPECT_TRUE(slot->textureObject) << "kept decoded until the registration is its only holder again";

    // Unheld: the texels go, the slot (name, index, size) stays.
    manager->DropUnheldPictures();
    EXPECT_FALSE(slot->textureObject);
    EXPECT_TRUE(slot->copy.empty());
    EXPECT_LT(display->TextureMemoryInUse(), registered);
    EXPECT_EQ(manager->FindTexture(L"kept"), picture);
    EXPECT_EQ(slot->imageRect, (RECT { 0, 0, 40, 30 }));

    // A holder gets the same texels back; its release lets them go again.
    EXPECT_EQ(manager->AcquireTexture(L"kept"), picture);
    EXPECT_EQ(slot->refCount, 2);
    EXPECT_EQ(slot->Texels(), texels);
    EXPECT_EQ(slot->AlphaAt(3, 2), Tinted(3, 2).a);
    // Dropping back to refCount 1 releases the texels at once, without waiting for
    // DropUnheldPictures.
    manager->ReleaseTexture(picture);
    EXPECT_EQ(slot->refCount, 1);
    EXPECT_FALSE(slot->textureObject);

    // Drawn by its index without a holder, it is decoded for the drawing.
    manager->Clear();
    // Drawing by index decodes the picture again even though no holder asked for it.
    manager->DrawQuad(picture, RECT { 0, 0, 40, 30 }, nullptr, 0xFFFFFFFF, 0.0f);
    const Rgba want = Tinted(5, 7);
    ASSERT_EQ(want.a, 255);
    EXPECT_EQ(Pixel(5, 7), Argb(want)) << "the picture was drawn";
    EXPECT_TRUE(slot->textureObject);

    // A texture written to keeps its texels: they are no longer the picture's.
    manager->UpdateTexture(picture, [](uint8_t* t, int, int) { t[3] = 7; });
    manager->DropUnheldPictures();
    EXPECT_TRUE(slot->textureObject);
    manager->SnapshotTexture(picture);
    EXPECT_EQ(slot->TexelAlpha(0, 0), 7);
}

TEST_F(TextureTable, APictureThatNoLongerDecodesDrawsNothingAndIsNotHeldUp)
{
    const std::vector<uint8_t> png = MakePng(8, 8, Solid(Rgba { 10, 200, 30, 255 }));
    std::vector<uint8_t> damaged = png;
    const int picture = manager->RegisterTexture(L"damaged later", png);
    manager->KeepCompressedWhileUnheld(picture, damaged);
    manager->DropUnheldPictures();
    // Everything after the 8-byte signature is overwritten after the texels are dropped, so the
    // next decode fails.
    std::fill(damaged.begin() + 8, damaged.end(), 0x5A);
    EXPECT_EQ(manager->AcquireTexture(L"damaged later"), picture) << "the name is still live";
    EXPECT_FALSE(manager->Slot(picture)->textureObject);
    manager->Clear();
    manager->DrawQuad(picture, RECT { 0, 0, 8, 8 }, nullptr, 0xFFFFFFFF, 0.0f);
    // The failed decode leaves the cleared canvas, opaque black at this pixel, untouched.
    EXPECT_EQ(Pixel(4, 4), 0xFF000000u);
}

// The manager starts with an empty table (the skin is the program's choice); the skin
// registered on it takes the first slots.
TEST(ResourceManagerLifecycle, StartupTakesTheSkinAndShutdownClearsEverything)
{
    auto display = IMDisplay::OpenHeadless(800, 600);
    ASSERT_TRUE(display);
    ManualClock clock(5'000'000);
    ScopedClock scoped(clock);
    // Startup sets the global resourceManager and the paint device that GetPaintDevice answers.
    IMResourceManager::Startup(display.get(), true);
    ASSERT_TRUE(resourceManager);
    EXPECT_EQ(GetPaintDevice(), resourceManager);
    EXPECT_EQ(resourceManager->SlotCount(), 0);
    RegisterSkin();
    if (resourceManager->SlotCount() != int(kSkinTable.size()))
        ADD_FAILURE() << "only " << resourceManager->SlotCount() << " skin pictures registered";
    EXPECT_EQ(resourceManager->FindTexture(L"SelectionMask"), 56);
    // A missing name answers SlotCount(), which comes to 57 only when every skin picture was
    // registered.
    EXPECT_EQ(resourceManager->FindTexture(L"no such texture"), 57);

    int print = resourceManager->AcquireTexture(L"PrintButton");
    // The skin registration already holds one reference, so acquiring adds a second.
    EXPECT_EQ(resourceManager->Slot(print)->refCount, 2);
    resourceManager->ReleaseTexture(print);
    EXPECT_EQ(resourceManager->Slot(print)->refCount, 1);
    int background = resourceManager->FindTexture(L"DefaultBackGround");
    ASSERT_NE(background, resourceManager->SlotCount());
    EXPECT_EQ(resourceManager->Slot(background)->imageRect, (RECT { 0, 0, 800, 600 }));

    resourceManager->frameCount = 150;
    clock.AdvanceMilliseconds(2000);
    // 150 frames over 2000 ms gives 75 frames a second.
    EXPECT_EQ(resourceManager->FrameRateLine(), L"FPS: 75\n");
    IMResourceManager::Shutdown();
    EXPECT_EQ(resourceManager, nullptr);
    EXPECT_EQ(GetPaintDevice(), nullptr);
    // A second Shutdown with no manager must neither throw nor crash.
    IMResourceManager::Shutdown(); // harmless when not started
}

TEST(ResourceManagerLifecycle, FrameRateWithoutElapsedTimeIsDefined)
{
    auto display = IMDisplay::OpenHeadless(16, 16);
    ASSERT_TRUE(display);
    ManualClock clock(1'000);
    ScopedClock scoped(clock);
    IMResourceManager manager(display.get(), true);
    manager.frameCount = 3;
    // The clock never advances, and the expected 3000 equals 3 frames over one millisecond.
    EXPECT_EQ(manager.FrameRateLine(), L"FPS: 3000\n");
}

TEST(ResourceManagerLifecycle, StartupWithoutADisplayReportsTheDeviceError)
{
    try {
        // A null display makes Startup throw std::runtime_error with this message, and no manager
        // is left behind.
        IMResourceManager::Startup(nullptr, true);
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Не могу создать устройство Direct3D");
    }
    EXPECT_EQ(resourceManager, nullptr);
}

} // namespace
