// The display on its own: letterbox geometry, the headless canvas and its textures.

#include "platform/Display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What a window pixel of a letterboxed present must be, worked out pixel by pixel: outside the
// box black; inside, the canvas sampled where the pixel's centre falls, mixed from the four
// nearest canvas pixels with 8-bit weights (across first, then down), edges clamped.
class LetterboxReference {
public:
    // Holds the canvas by reference, so the vector must outlive this object.
    // DifferenceFromReference keeps its canvas copy alive for as long as the reference is in use.
    LetterboxReference(const std::vector<uint32_t>& canvas, int canvasWidth, int canvasHeight, RECT box)
        : canvas(canvas), width(canvasWidth), height(canvasHeight), box(box)
    {
    }

    // Outside the box the answer is opaque black. Inside, the two horizontal taps are mixed on the
    // top and bottom rows, and those two results are then mixed vertically with the row weight.
    uint32_t At(int x, int y) const
    {
        if (x < box.left || x >= box.right || y < box.top || y >= box.bottom)
            return 0xFF000000u;
        const auto [x0, x1, wx] = Sample(x - box.left, RectWidth(box), width);
        const auto [y0, y1, wy] = Sample(y - box.top, RectHeight(box), height);
        const uint32_t top = Mix(Pixel(x0, y0), Pixel(x1, y0), wx);
        const uint32_t bottom = Mix(Pixel(x0, y1), Pixel(x1, y1), wx);
        return Mix(top, bottom, wy);
    }

private:
    struct Taps {
        int first;
        int second;
        uint32_t weight;
    };
    // Finds the two canvas pixels around window pixel i and the weight of the second. For an
    // unscaled window (boxSize 64, canvasSize 64, i 5): u = (11*64 << 16) / 128 - 32768 = 327680 =
    // 5 << 16, so first 5, weight 0, an exact copy. For the first pixel of a 1440-wide box over
    // 800 canvas pixels, u = 18204 - 32768 is negative and is clamped to 0.
    static Taps Sample(int i, int boxSize, int canvasSize)
    {
        // The centre of window pixel i, in canvas pixels, less half a pixel; 16.16 fixed point.
        int64_t u = ((int64_t(2 * i + 1) * canvasSize) << 16) / (int64_t(2) * boxSize) - 32768;
        // Clamping keeps both taps on the canvas. At the right edge, first is canvasSize - 1 and
        // second is held to the same pixel.
        u = std::clamp<int64_t>(u, 0, int64_t(canvasSize - 1) << 16);
        const int first = int(u >> 16);
        // The weight is bits 8 to 15 of u, so the fraction is in 1/256 steps. The low 8 bits are
        // dropped.
        return Taps { first, std::min(first + 1, canvasSize - 1), uint32_t((u >> 8) & 0xFF) };
    }
    // Mixes each byte lane on its own, alpha included. Weight 0 gives a exactly, because ca*256 >>
    // 8 = ca. With ca 0, cb 255 and weight 128: (255*128) >> 8 = 127. No lane can exceed 255, so
    // nothing spills into the next one.
    static uint32_t Mix(uint32_t a, uint32_t b, uint32_t weight)
    {
        uint32_t result = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const uint32_t ca = (a >> shift) & 0xFF;
            const uint32_t cb = (b >> shift) & 0xFF;
            result |= ((ca * (256 - weight) + cb * weight) >> 8) << shift;
        }
        return result;
    }
    // Canvas pixels are row-major with width as the stride. The size_t products keep large indices
    // from overflowing int.
    uint32_t Pixel(int x, int y) const { return canvas[size_t(y) * size_t(width) + size_t(x)]; }

    const std::vector<uint32_t>& canvas;
    int width;
    int height;
    RECT box;
};

// Fills `texture` with opaque noise.
void FillWithNoise(IMTexture& texture, std::mt19937& random)
{
    // Only Width*4 bytes of each row are written; the pitch may be wider. If the lock fails,
    // ASSERT_TRUE returns from this void function early, so Unlock is never called.
    int pitch = 0;
    uint8_t* texels = texture.Lock(pitch);
    ASSERT_TRUE(texels);
    for (int y = 0; y < texture.Height(); ++y)
        for (int x = 0; x < texture.Width() * 4; ++x)
            texels[size_t(y) * size_t(pitch) + size_t(x)] = uint8_t(random());
    texture.Unlock();
}

// Draws the four corners of a rectangle the texture's size at (x, y), clockwise from the top-left.
// Each corner carries 0 or 1 in its last two values, matching its position.
void DrawUnscaled(IMDisplay& display, IMTexture& texture, int x, int y)
{
    const float left = float(x), top = float(y);
    const float right = left + float(texture.Width()), bottom = top + float(texture.Height());
    display.DrawQuad(texture, { QuadVertex { left, top, 0, 1, 0xFFFFFFFF, 0, 0 },
                                  QuadVertex { right, top, 0, 1, 0xFFFFFFFF, 1, 0 },
                                  QuadVertex { right, bottom, 0, 1, 0xFFFFFFFF, 1, 1 },
                                  QuadVertex { left, bottom, 0, 1, 0xFFFFFFFF, 0, 1 } });
}

// How the headless window differs from the reference: empty when it does not.
std::string DifferenceFromReference(const IMDisplay& display)
{
    // The reference is built from the canvas as read back, so any canvas content is fine. Only the
    // scaling into the window is under test.
    const std::vector<uint32_t> canvas = display.ReadPixels();
    const std::vector<uint32_t> shown = display.ReadOutputPixels();
    const int w = display.OutputWidth();
    const int h = display.OutputHeight();
    const LetterboxReference reference(canvas, display.CanvasWidth(), display.CanvasHeight(),
        IMDisplay::LetterboxRect(w, h, display.CanvasWidth(), display.CanvasHeight()));
    // Because of the &&, count grows only for differing pixels. Only the first of them is
    // described, since count++ == 0 is true just once.
    size_t count = 0;
    std::ostringstream first;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (const uint32_t want = reference.At(x, y), got = shown[size_t(y) * size_t(w) + size_t(x)];
                got != want && count++ == 0)
                first << " the first at (" << x << ", " << y << "): " << std::hex << got << " for " << want;
    return count == 0 ? std::string() : std::to_string(count) + " pixels differ;" + first.str();
}

// The canvas is scaled by the smaller ratio and centred. 1920x1080 gives 1.8, so 1440 wide with
// (1920-1440)/2 = 240 at each side. 1366x768 gives 1.28, so 1024 wide and 171 on the left. A
// zero-wide window gives an empty box.
TEST(DisplayLetterbox, CanvasFitsTheWindowWithBars)
{
    struct Case {
        int windowWidth, windowHeight;
        RECT box;
    } cases[] = {
        { 1920, 1080, { 240, 0, 1680, 1080 } }, // bars left and right
        { 800, 600, { 0, 0, 800, 600 } },
        { 1600, 1200, { 0, 0, 1600, 1200 } },
        { 800, 1000, { 0, 200, 800, 800 } }, // bars above and below
        { 1366, 768, { 171, 0, 1195, 768 } },
        { 0, 600, { 0, 0, 0, 0 } },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IMDisplay::LetterboxRect(c.windowWidth, c.windowHeight, 800, 600), c.box)
            << c.windowWidth << "x" << c.windowHeight;
    }
}

// Positions are (x - 240) / 1.8 rounded down. 960 gives 400, 239 gives -0.55 and so -1, and 0
// gives -133.3 and so -134. The rounding is not toward zero.
TEST(DisplayLetterbox, WindowPositionsMapToCanvasPixels)
{
    struct Case {
        int x, y;
        POINT canvas;
    } cases[] = {
        { 240, 0, { 0, 0 } },
        { 960, 540, { 400, 300 } },
        { 1679, 1079, { 799, 599 } },
        { 241, 1, { 0, 0 } },
        { 242, 2, { 1, 1 } }, // 1.8 window pixels per canvas pixel
        { 1680, 540, { 800, 300 } }, // first pixel of the right bar: just outside
        { 239, 540, { -1, 300 } }, // last pixel of the left bar
        { 0, 0, { -134, 0 } },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IMDisplay::WindowToCanvas(c.x, c.y, 1920, 1080, 800, 600), c.canvas) << c.x << "," << c.y;
    }
    // An unscaled window maps every pixel to itself.
    EXPECT_EQ(IMDisplay::WindowToCanvas(123, 456, 800, 600, 800, 600), (POINT { 123, 456 }));
}

// A headless display has no window id, a letterbox that is the whole canvas, and no icon. A
// zero-wide canvas cannot be opened.
TEST(DisplayHeadless, CanvasStartsOpaqueBlackAndHasNoWindow)
{
    auto display = IMDisplay::OpenHeadless(32, 16);
    ASSERT_TRUE(display);
    EXPECT_EQ(display->WindowId(), 0u);
    EXPECT_TRUE(display->IsHeadless());
    EXPECT_FALSE(display->IsMinimized());
    EXPECT_EQ(display->LetterboxRect(), (RECT { 0, 0, 32, 16 }));
    EXPECT_FALSE(display->SetIcon(nullptr, 0, 0, 0));
    auto pixels = display->ReadPixels();
    ASSERT_EQ(pixels.size(), size_t(32 * 16));
    for (uint32_t p : pixels)
        ASSERT_EQ(p, 0xFF000000u);
    EXPECT_FALSE(IMDisplay::OpenHeadless(0, 10));
}

// The pitch is at least 4 bytes times the 4 texels, 16. A byte written in the second row is still
// there at the next lock.
TEST(DisplayHeadless, TexturesAreZeroFilledAndKeepTheirContentBetweenLocks)
{
    auto display = IMDisplay::OpenHeadless(8, 8);
    ASSERT_TRUE(display);
    bool outOfMemory = true;
    auto texture = display->CreateTexture(4, 2, TextureFormat::ARGB, outOfMemory);
    ASSERT_TRUE(texture);
    EXPECT_FALSE(outOfMemory);
    int pitch = 0;
    uint8_t* texels = texture->Lock(pitch);
    ASSERT_TRUE(texels);
    EXPECT_GE(pitch, 16);
    for (int y = 0; y < 2; ++y) {
        for (int i = 0; i < 16; ++i)
            ASSERT_EQ(texels[y * pitch + i], 0);
    }
    texels[pitch + 5] = 0x7E;
    texture->Unlock();
    texels = texture->Lock(pitch);
    ASSERT_TRUE(texels);
    EXPECT_EQ(texels[pitch + 5], 0x7E);
    texture->Unlock();
}

// Byte 3 of each texel is the alpha. It reads 0xFF before anything is written, and again after a
// zeroed row is unlocked (pitch + 7 is the second texel's alpha).
TEST(DisplayHeadless, XrgbTexturesAreOpaqueAfterUnlock)
{
    auto display = IMDisplay::OpenHeadless(8, 8);
    ASSERT_TRUE(display);
    bool outOfMemory = false;
    auto texture = display->CreateTexture(2, 2, TextureFormat::XRGB, outOfMemory);
    ASSERT_TRUE(texture);
    int pitch = 0;
    uint8_t* texels = texture->Lock(pitch);
    ASSERT_TRUE(texels);
    EXPECT_EQ(texels[3], 0xFF); // even the zero fill is opaque
    std::memset(texels, 0, size_t(pitch) * 2);
    texture->Unlock();
    texels = texture->Lock(pitch);
    EXPECT_EQ(texels[pitch + 7], 0xFF);
    texture->Unlock();
}

// 256 bytes is exactly one 8x8 texture at 4 bytes per texel, so even a 1x1 one is then refused and
// outOfMemory is set. Releasing the first returns its bytes.
TEST(DisplayHeadless, MemoryLimitReportsOutOfMemory)
{
    auto display = IMDisplay::OpenHeadless(8, 8);
    ASSERT_TRUE(display);
    display->SetTextureMemoryLimit(64 * 4);
    bool outOfMemory = false;
    auto first = display->CreateTexture(8, 8, TextureFormat::ARGB, outOfMemory);
    ASSERT_TRUE(first);
    EXPECT_EQ(display->TextureMemoryInUse(), size_t(64 * 4));
    auto second = display->CreateTexture(1, 1, TextureFormat::ARGB, outOfMemory);
    EXPECT_FALSE(second);
    EXPECT_TRUE(outOfMemory);
    first.reset();
    EXPECT_EQ(display->TextureMemoryInUse(), 0u);
    EXPECT_TRUE(display->CreateTexture(1, 1, TextureFormat::ARGB, outOfMemory));
}

// Once the display is gone, locking its texture yields null, and releasing the texture afterwards
// must not touch the display.
TEST(DisplayHeadless, TextureOutlivingItsDisplayIsSafe)
{
    auto display = IMDisplay::OpenHeadless(8, 8);
    ASSERT_TRUE(display);
    bool outOfMemory = false;
    auto texture = display->CreateTexture(2, 2, TextureFormat::ARGB, outOfMemory);
    ASSERT_TRUE(texture);
    display.reset();
    int pitch = 0;
    EXPECT_EQ(texture->Lock(pitch), nullptr);
    texture.reset();
}

TEST(DisplayPresent, TheLetterboxedWindowIsTheCanvasScaledPixelByPixel)
{
    // Enlarged and reduced, bars at the sides and above and below, and an unscaled window.
    struct Case {
        int outputWidth;
        int outputHeight;
    };
    // 150x100 enlarges with bars at the sides, 90x200 puts bars above and below, 37x23 reduces,
    // and 64x48 is unscaled.
    for (const Case c : { Case { 150, 100 }, Case { 90, 200 }, Case { 37, 23 }, Case { 64, 48 } }) {
        SCOPED_TRACE(std::to_string(c.outputWidth) + "x" + std::to_string(c.outputHeight));
        // The seed comes from the size (150x100 gives 150100), so each case draws the same noise
        // on every run.
        std::mt19937 random(uint32_t(c.outputWidth * 1000 + c.outputHeight));
        auto display = IMDisplay::OpenHeadless(64, 48, c.outputWidth, c.outputHeight);
        ASSERT_TRUE(display);
        bool outOfMemory = false;
        auto whole = display->CreateTexture(64, 48, TextureFormat::XRGB, outOfMemory);
        auto patch = display->CreateTexture(7, 5, TextureFormat::XRGB, outOfMemory);
        ASSERT_TRUE(whole && patch);
        FillWithNoise(*whole, random);
        display->Clear();
        DrawUnscaled(*display, *whole, 0, 0);
        display->Present();
        EXPECT_EQ(DifferenceFromReference(*display), "") << "whole present";
        // Partial presents of patches here and there, each redrawn alone.
        for (const POINT at : { POINT { 3, 2 }, POINT { 57, 43 }, POINT { 0, 20 }, POINT { 30, 0 } }) {
            FillWithNoise(*patch, random);
            const RECT area { at.x, at.y, at.x + 7, at.y + 5 };
            display->ClearArea(area);
            // The whole texture is drawn again so the canvas outside the area matches what the
            // window already shows. The comparison over the whole window then catches any pixel
            // near the area that the partial present sampled differently.
            DrawUnscaled(*display, *whole, 0, 0);
            DrawUnscaled(*display, *patch, at.x, at.y);
            display->PresentArea(area);
            EXPECT_EQ(DifferenceFromReference(*display), "") << "patch at " << at.x << ", " << at.y;
        }
    }
}

// A reset without device loss still marks the display lost until Recover succeeds. Afterwards the
// canvas reads opaque black.
TEST(DisplayHeadless, ResetIsLossUntilRecovered)
{
    auto display = IMDisplay::OpenHeadless(8, 8);
    ASSERT_TRUE(display);
    EXPECT_FALSE(display->IsLost());
    display->NotifyReset(false);
    EXPECT_TRUE(display->IsLost());
    EXPECT_TRUE(display->Recover());
    EXPECT_FALSE(display->IsLost());
    EXPECT_EQ(display->ReadPixels().at(0), 0xFF000000u);
}

} // namespace
