/*
 * Checks that PNG and JPEG bytes decode to tightly packed BGRA rows with the right width, height
 * and alpha. A parameterised suite encodes the same 5 x 4 pattern in each PNG colour type and
 * compares every decoded texel with an expected-colour function. TexelOf turns the BGRA bytes back
 * into Rgba so that each expectation can be written as a colour. The remaining tests cover a
 * background chunk, bytes after the stream, a JPEG, damaged input, and DecodeImageInto writing
 * into rows the caller supplies.
 */
#include "graphics/ImageDecoder.h"

#include "ImageFixtures.h"

#include <gtest/gtest.h>

#include <png.h>

#include <string>

namespace {

// B, G, R, A of texel (x, y) of a decoded picture.
Rgba TexelOf(const DecodedImage& image, int x, int y)
{
    // Rows are width * 4 bytes with no padding, so in a 5-wide image texel (3, 2) starts at byte
    // (5 * 2 + 3) * 4 = 52; the size_t casts keep the product from overflowing int.
    const uint8_t* p = image.bgra.data() + (size_t(image.width) * size_t(y) + size_t(x)) * 4;
    // The buffer stores blue first, so bytes 2, 1, 0 and 3 are reordered into red, green, blue and
    // alpha.
    return Rgba { p[2], p[1], p[0], p[3] };
}

Rgba Pattern(int x, int y)
{
    // Every channel varies with the position, and column 0 is fully transparent. For the 5 x 4
    // tests all values stay within 0..255, for example (2, 3) gives red 40, green 90, blue 180 and
    // alpha 225.
    return Rgba { uint8_t(x * 20), uint8_t(y * 30), uint8_t(200 - x * 10), uint8_t(x == 0 ? 0 : 255 - y * 10) };
}

// what labels failure messages, options is handed to MakePng, and expected gives the colour the
// decoder must produce.
struct PngCase {
    const char* what;
    PngOptions options;
    // Expected colour of texel (x, y) after decoding.
    Rgba (*expected)(int x, int y);
};

class PngKinds : public testing::TestWithParam<PngCase> { };

TEST_P(PngKinds, DecodeToBgraWithTheRightAlpha)
{
    const PngCase& c = GetParam();
    auto png = MakePng(5, 4, Pattern, c.options);
    auto image = DecodePng(png);
    ASSERT_TRUE(image) << c.what;
    ASSERT_EQ(image->width, 5);
    ASSERT_EQ(image->height, 4);
    // 5 * 4 texels at 4 bytes each gives 80 bytes, which proves the output has no row padding.
    ASSERT_EQ(image->bgra.size(), size_t(5 * 4 * 4));
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 5; ++x) {
            Rgba got = TexelOf(*image, x, y);
            Rgba want = c.expected(x, y);
            EXPECT_EQ(got.r, want.r) << c.what << " at " << x << "," << y;
            EXPECT_EQ(got.g, want.g) << c.what << " at " << x << "," << y;
            EXPECT_EQ(got.b, want.b) << c.what << " at " << x << "," << y;
            EXPECT_EQ(got.a, want.a) << c.what << " at " << x << "," << y;
        }
    }
}

// Colour types without alpha lose the pattern's alpha, so even column 0 must decode as 255.
Rgba Opaque(int x, int y)
{
    Rgba c = Pattern(x, y);
    c.a = 255;
    return c;
}
// The test expects the grey sample to carry the pattern's red value, spread to all three channels.
Rgba Grey(int x, int y)
{
    Rgba c = Pattern(x, y);
    return Rgba { c.r, c.r, c.r, 255 };
}
Rgba GreyAlpha(int x, int y)
{
    Rgba c = Pattern(x, y);
    return Rgba { c.r, c.r, c.r, c.a };
}
// With palette transparency only the first texel is expected to be transparent, even though the
// rest of column 0 has alpha 0 in the pattern.
Rgba PaletteWithHole(int x, int y)
{
    Rgba c = Opaque(x, y);
    if (x == 0 && y == 0)
        c.a = 0; // palette entry 0 is the colour of texel (0, 0)
    return c;
}

// The trailing true in the last case's options is the only thing that separates it from the opaque
// palette case.
INSTANTIATE_TEST_SUITE_P(Decoder, PngKinds,
    testing::Values(PngCase { "RGBA", { PNG_COLOR_TYPE_RGB_ALPHA, 8 }, Pattern },
        PngCase { "RGB comes out opaque", { PNG_COLOR_TYPE_RGB, 8 }, Opaque },
        PngCase { "16-bit RGBA is stripped to 8", { PNG_COLOR_TYPE_RGB_ALPHA, 16 }, Pattern },
        PngCase { "grey becomes RGB, opaque", { PNG_COLOR_TYPE_GRAY, 8 }, Grey },
        PngCase { "grey with alpha", { PNG_COLOR_TYPE_GRAY_ALPHA, 8 }, GreyAlpha },
        PngCase { "palette without transparency is opaque", { PNG_COLOR_TYPE_PALETTE, 8 }, Opaque },
        PngCase { "palette transparency becomes alpha", { PNG_COLOR_TYPE_PALETTE, 8, true }, PaletteWithHole }));

TEST(PngDecoder, BackgroundChunkCompositesToOpaque)
{
    PngOptions options;
    options.background = true;
    options.backgroundColour = Rgba { 0, 0, 255, 255 };
    // Half-transparent red over a blue background.
    auto png = MakePng(2, 2, Solid(Rgba { 255, 0, 0, 128 }), options);
    auto image = DecodePng(png);
    ASSERT_TRUE(image);
    Rgba c = TexelOf(*image, 1, 1);
    EXPECT_EQ(c.a, 255);
    EXPECT_NEAR(c.r, 128, 2);
    EXPECT_NEAR(c.b, 127, 2);
}

TEST(PngDecoder, ReadsOnlyAsFarAsThePngStreamGoes)
{
    auto png = MakePng(3, 3, Pattern);
    std::vector<uint8_t> blob = png;
    blob.insert(blob.end(), 5000, 0xAB); // whatever follows the stream is not looked at
    auto image = DecodePng(blob);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 3);
}

TEST(JpegDecoder, ThreeComponentsComeOutOpaqueBgr)
{
    // JPEG is lossy, so the channels are compared within 4 of the source colour.
    auto jpeg = MakeJpeg(16, 8, Solid(Rgba { 200, 40, 90 }));
    auto image = DecodeImage(jpeg);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 16);
    EXPECT_EQ(image->height, 8);
    Rgba c = TexelOf(*image, 5, 5);
    EXPECT_NEAR(c.r, 200, 4);
    EXPECT_NEAR(c.g, 40, 4);
    EXPECT_NEAR(c.b, 90, 4);
    EXPECT_EQ(c.a, 255);
}

std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t keep)
{
    // std::min lets keep exceed the size without growing the vector.
    bytes.resize(std::min(keep, bytes.size()));
    return bytes;
}

std::vector<uint8_t> Flip(std::vector<uint8_t> bytes, size_t at)
{
    // XOR with 0x5A always changes the byte; at must be below bytes.size().
    bytes[at] ^= 0x5A;
    return bytes;
}

TEST(ImageDecoder, DamagedDataIsRefusedWithoutCrashing)
{
    auto png = MakePng(40, 30, Pattern);
    auto jpeg = MakeJpeg(40, 30, Pattern);
    // A header claiming a picture far beyond any texture.
    std::vector<uint8_t> hugePng = png;
    // Byte 16 comes after the 8-byte signature and the 4-byte length and 4-byte type of IHDR, so
    // 0x7F there makes the width over two billion.
    hugePng[16] = 0x7F; // width's high byte in IHDR
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        { "empty", {} },
        { "signature only", Cut(png, 8) },
        { "PNG cut inside the header", Cut(png, 20) },
        { "PNG cut inside the image data", Cut(png, png.size() / 2) },
        { "PNG without its end chunk", Cut(png, png.size() - 12) },
        { "PNG with a damaged header CRC", Flip(png, 29) },
        { "PNG with a damaged data byte", Flip(png, png.size() - 20) },
        { "PNG with a huge size", hugePng },
        { "JPEG cut in half", Cut(jpeg, jpeg.size() / 2) },
        { "JPEG header only", Cut(jpeg, 20) },
        { "JPEG with a damaged marker", Flip(jpeg, 3) },
        { "random bytes", std::vector<uint8_t>(300, 0x42) },
    };
    std::vector<uint8_t> rows;
    // The target sizes its buffer from the reported width and height. Every case must also be
    // refused by DecodeImageInto, not only by DecodeImage.
    const ImageTarget into = [&](int width, int height, size_t& pitch) {
        pitch = size_t(width) * 4;
        rows.assign(pitch * size_t(height), 0);
        return rows.data();
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(DecodeImage(c.bytes)) << c.what;
        EXPECT_FALSE(DecodeImageInto(c.bytes, into)) << c.what;
    }
}

// Decoded into the caller's rows (a texture's, whose rows may be longer than the picture),
// a picture comes out as DecodeImage gives it; a target that has no room refuses it.
TEST(ImageDecoder, DecodingIntoTheCallersRowsGivesTheSameTexels)
{
    const std::vector<uint8_t> pictures[] = { MakePng(40, 30, Pattern), MakeJpeg(40, 30, Pattern) };
    for (const std::vector<uint8_t>& bytes : pictures) {
        const std::optional<DecodedImage> whole = DecodeImage(bytes);
        ASSERT_TRUE(whole);
        // 64 * 4 = 256 bytes per row against the picture's 160, so 96 bytes of each row lie beyond
        // the picture.
        constexpr size_t kPitch = 64 * 4;
        // The 0xEE fill marks the bytes the decoder must leave alone.
        std::vector<uint8_t> texture(kPitch * 30, 0xEE);
        int askedWidth = 0, askedHeight = 0;
        ASSERT_TRUE(DecodeImageInto(bytes, [&](int width, int height, size_t& pitch) {
            askedWidth = width;
            askedHeight = height;
            pitch = kPitch;
            return texture.data();
        }));
        EXPECT_EQ(askedWidth, 40);
        EXPECT_EQ(askedHeight, 30);
        for (int y = 0; y < 30; ++y) {
            // Row y starts at y * 160 in the packed image and at y * 256 in the texture.
            ASSERT_TRUE(std::equal(whole->bgra.begin() + y * 160, whole->bgra.begin() + (y + 1) * 160,
                texture.begin() + y * long(kPitch))) << "row " << y;
            // Byte 160 of each texture row is the first byte past the 40 texels.
            EXPECT_EQ(texture[size_t(y) * kPitch + 160], 0xEE) << "nothing is written beyond the picture";
        }
        // A target that answers null has nowhere to write, so the decode must fail.
        EXPECT_FALSE(DecodeImageInto(bytes, [](int, int, size_t&) -> uint8_t* { return nullptr; }));
    }
}

} // namespace
