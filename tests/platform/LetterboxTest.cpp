// The letterbox scaler against the plain one (each window pixel mixed from its four canvas
// pixels on its own), word for word, and the plain one against pixels worked out by hand.

#include "platform/Letterbox.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

struct Canvas {
    Canvas(int width, int height, uint32_t seed) : width(width), height(height), pixels(size_t(width) * height)
    {
        std::mt19937 random(seed);
        for (uint32_t& p : pixels)
            p = random();
    }
    PixelRows Rows() const { return PixelRows { reinterpret_cast<const uint8_t*>(pixels.data()), width * 4, width, height }; }
    int width;
    int height;
    std::vector<uint32_t> pixels;
};

// A window of width x height words, filled with a marker so that pixels left unwritten show.
struct Window {
    Window(int width, int height) : width(width), pixels(size_t(width) * height, 0x12345678u) { }
    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(pixels.data()); }
    int Pitch() const { return width * 4; }
    int width;
    std::vector<uint32_t> pixels;
};

// The first pixel where two windows differ, or "" when they agree.
std::string FirstDifference(const Window& a, const Window& b)
{
    for (size_t i = 0; i < a.pixels.size(); ++i)
        if (a.pixels[i] != b.pixels[i])
            return "(" + std::to_string(i % size_t(a.width)) + ", " + std::to_string(i / size_t(a.width)) + ")";
    return "";
}

TEST(Letterbox, TheFastScalerGivesThePlainScalersPixels)
{
    const struct {
        int canvasWidth, canvasHeight, windowWidth, windowHeight;
        RECT part; // relative to the box; empty: the whole box
    } cases[] = {
        { 800, 600, 1920, 1080, {} },               // the usual full screen: bars left and right
        { 800, 600, 1024, 768, {} },
        { 800, 600, 1280, 1024, {} },               // bars above and below
        { 800, 600, 803, 601, {} },                 // a hair larger: widths not a multiple of four
        { 800, 600, 640, 480, {} },                 // smaller than the canvas
        { 800, 600, 800, 600, {} },                 // unscaled: a copy
        { 37, 23, 101, 67, {} },                    // odd sizes everywhere
        { 1, 1, 9, 7, {} },                         // one canvas pixel
        { 800, 600, 1920, 1080, { 301, 97, 318, 240 } }, // a part: a caret's few pixels, scaled
        { 800, 600, 1920, 1080, { 0, 0, 3, 1079 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.canvasWidth) + "x" + std::to_string(c.canvasHeight) + " into "
            + std::to_string(c.windowWidth) + "x" + std::to_string(c.windowHeight));
        const Canvas canvas(c.canvasWidth, c.canvasHeight, uint32_t(c.windowWidth * 7 + c.windowHeight));
        const RECT box = LetterboxBox(c.windowWidth, c.windowHeight, c.canvasWidth, c.canvasHeight);
        ASSERT_FALSE(IsRectEmpty(box));
        RECT part = box;
        if (!IsRectEmpty(c.part))
            part = OffsetRect(c.part, box.left, box.top);
        Window fast(c.windowWidth, c.windowHeight);
        Window plain(c.windowWidth, c.windowHeight);
        ScaleIntoLetterbox(canvas.Rows(), fast.Bytes(), fast.Pitch(), box, part);
        ScaleIntoLetterboxPlain(canvas.Rows(), plain.Bytes(), plain.Pitch(), box, part);
        EXPECT_EQ(FirstDifference(fast, plain), "");
        // Exactly the part is written.
        size_t written = 0;
        for (uint32_t p : plain.pixels)
            written += p != 0x12345678u;
        EXPECT_GE(written + 64, size_t(RectWidth(part)) * size_t(RectHeight(part))) << "too little written";
        EXPECT_LE(written, size_t(RectWidth(part)) * size_t(RectHeight(part))) << "written outside the part";
    }
}

// A part scaled on its own gives the pixels the whole box gives there.
TEST(Letterbox, APartScalesAsTheWholeDoesThere)
{
    const Canvas canvas(800, 600, 5);
    const RECT box = LetterboxBox(1920, 1080, 800, 600);
    Window whole(1920, 1080);
    ScaleIntoLetterbox(canvas.Rows(), whole.Bytes(), whole.Pitch(), box, box);
    Window parts(1920, 1080);
    parts.pixels = whole.pixels;
    const RECT changed { 200, 150, 231, 170 }; // canvas pixels
    const RECT part = LetterboxWindowPart(changed, box, 800, 600);
    for (int y = part.top; y < part.bottom; ++y)
        std::memset(parts.Bytes() + size_t(y) * size_t(parts.Pitch()) + size_t(part.left) * 4, 0, size_t(RectWidth(part)) * 4);
    ScaleIntoLetterbox(canvas.Rows(), parts.Bytes(), parts.Pitch(), box, part);
    EXPECT_EQ(FirstDifference(parts, whole), "");
    // The part covers the changed canvas rectangle, scaled, with its margin.
    EXPECT_LE(part.left, box.left + 200 * 1440 / 800);
    EXPECT_GE(part.right, box.left + 231 * 1440 / 800);
}

// Pixels worked out by hand: a two-pixel canvas, black and white, doubled. Output pixel
// centres 0.5, 1.5, 2.5, 3.5 sample the canvas at -0.25 (clamped to 0), 0.25, 0.75 and 1.25
// (clamped to 1): 0, 64, 192 and 256 parts of white in 256, each channel rounded down.
TEST(Letterbox, ThePlainScalerMixesNeighboursByDistance)
{
    const uint32_t two[2] = { 0xFF000000u, 0xFFFFFFFFu };
    const PixelRows canvas { reinterpret_cast<const uint8_t*>(two), 8, 2, 1 };
    Window window(4, 2);
    ScaleIntoLetterboxPlain(canvas, window.Bytes(), window.Pitch(), RECT { 0, 0, 4, 2 }, RECT { 0, 0, 4, 2 });
    const uint32_t expected[4] = { 0xFF000000u, 0xFF3F3F3Fu, 0xFFBFBFBFu, 0xFFFFFFFFu };
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(window.pixels[size_t(y) * 4 + size_t(x)], expected[x]) << "(" << x << ", " << y << ")";
}

TEST(Letterbox, BoxAndPositions)
{
    EXPECT_EQ(LetterboxBox(1920, 1080, 800, 600), (RECT { 240, 0, 1680, 1080 }));
    EXPECT_EQ(LetterboxBox(1280, 1024, 800, 600), (RECT { 0, 32, 1280, 992 }));
    EXPECT_EQ(LetterboxBox(0, 1080, 800, 600), (RECT {}));
    EXPECT_EQ(LetterboxWindowToCanvas(240, 0, 1920, 1080, 800, 600), (POINT { 0, 0 }));
    EXPECT_EQ(LetterboxWindowToCanvas(239, 1079, 1920, 1080, 800, 600), (POINT { -1, 599 }));
}

} // namespace
