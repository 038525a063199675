#include "platform/Letterbox.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Floor division for possibly negative numerators (positions in the left or top bar).
int64_t FloorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Mixes two 0xAARRGGBB words, `weight` (0..256) parts of b to 256 - weight of a.
inline uint32_t Mix(uint32_t a, uint32_t b, uint32_t weight)
{
    const uint32_t keep = 256 - weight;
    const uint32_t rb = (((a & 0x00FF00FFu) * keep + (b & 0x00FF00FFu) * weight) >> 8) & 0x00FF00FFu;
    const uint32_t ag = (((a >> 8) & 0x00FF00FFu) * keep + ((b >> 8) & 0x00FF00FFu) * weight) & 0xFF00FF00u;
    return rb | ag;
}

// Mixes `count` words of `a` and `b` into `out`, as Mix does with one `weight` for all. Each
// channel is (a * (256 - weight) + b * weight) >> 8, at most 255 * 256: it fits 16 bits, so
// eight channels (two words) are mixed at once where SSE2 is there, with the same results.
void MixRow(const uint32_t* a, const uint32_t* b, uint32_t* out, int count, uint32_t weight)
{
    int x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i keep = _mm_set1_epi16(static_cast<int16_t>(256 - weight));
    const __m128i take = _mm_set1_epi16(static_cast<int16_t>(weight));
    for (; x + 4 <= count; x += 4) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
        const __m128i low = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(va, zero), keep),
                                               _mm_mullo_epi16(_mm_unpacklo_epi8(vb, zero), take)), 8);
        const __m128i high = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(va, zero), keep),
                                                _mm_mullo_epi16(_mm_unpackhi_epi8(vb, zero), take)), 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(low, high));
    }
#endif
    for (; x < count; ++x)
        out[x] = Mix(a[x], b[x], weight);
}

// Where output pixel `i` of a box `boxSize` wide samples a canvas `canvasSize` wide: the two
// canvas pixels and the weight (0..256) of the second. Pixel centres map onto each other.
struct Sample {
    int first;
    int second;
    uint32_t weight;
};

Sample SampleAt(int i, int boxSize, int canvasSize)
{
    const int64_t fixed = ((int64_t(2 * i + 1) * canvasSize) << 16) / (int64_t(2) * boxSize) - 32768;
    const int64_t limit = int64_t(canvasSize - 1) << 16;
    const int64_t u = std::clamp<int64_t>(fixed, 0, limit);
    const int first = int(u >> 16);
    return Sample { first, std::min(first + 1, canvasSize - 1), uint32_t((u >> 8) & 0xFF) };
}

// Mixes one canvas row `src` across into `out`: word x is Mix(src[first], src[second], weight)
// of `columns[x]`, with `weights` holding each column's weight four times (once per channel).
// Where SSE2 is there, four words are mixed at once, with the same results.
void MixColumns(const uint32_t* src, const Sample* columns, const uint16_t* weights, uint32_t* out, int count)
{
    int x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i whole = _mm_set1_epi16(256);
    for (; x + 4 <= count; x += 4) {
        const Sample* c = columns + x;
        const __m128i va = _mm_set_epi32(static_cast<int>(src[c[3].first]), static_cast<int>(src[c[2].first]),
            static_cast<int>(src[c[1].first]), static_cast<int>(src[c[0].first]));
        const __m128i vb = _mm_set_epi32(static_cast<int>(src[c[3].second]), static_cast<int>(src[c[2].second]),
            static_cast<int>(src[c[1].second]), static_cast<int>(src[c[0].second]));
        const __m128i takeLow = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + 4 * x));
        const __m128i takeHigh = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + 4 * x + 8));
        const __m128i keepLow = _mm_sub_epi16(whole, takeLow);
        const __m128i keepHigh = _mm_sub_epi16(whole, takeHigh);
        const __m128i low = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(va, zero), keepLow),
                                               _mm_mullo_epi16(_mm_unpacklo_epi8(vb, zero), takeLow)), 8);
        const __m128i high = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(va, zero), keepHigh),
                                                _mm_mullo_epi16(_mm_unpackhi_epi8(vb, zero), takeHigh)), 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(low, high));
    }
#else
    (void)weights;
#endif
    for (; x < count; ++x)
        out[x] = Mix(src[columns[x].first], src[columns[x].second], columns[x].weight);
}

const uint32_t* CanvasRow(const PixelRows& canvas, int y)
{
    return reinterpret_cast<const uint32_t*>(canvas.pixels + size_t(y) * size_t(canvas.pitch));
}

uint32_t* WindowRow(uint8_t* window, int windowPitch, int y)
{
    return reinterpret_cast<uint32_t*>(window + size_t(y) * size_t(windowPitch));
}

// Copies `part` of a box as large as the canvas.
void CopyUnscaled(const PixelRows& canvas, uint8_t* window, int windowPitch, const RECT& box, const RECT& part)
{
    for (int y = part.top; y < part.bottom; ++y)
        std::memcpy(WindowRow(window, windowPitch, y) + part.left, CanvasRow(canvas, y - box.top) + (part.left - box.left),
            size_t(RectWidth(part)) * 4);
}

bool Unscaled(const PixelRows& canvas, const RECT& box)
{
    return RectWidth(box) == canvas.width && RectHeight(box) == canvas.height;
}

} // namespace

RECT LetterboxBox(int windowWidth, int windowHeight, int canvasWidth, int canvasHeight)
{
    if (windowWidth <= 0 || windowHeight <= 0 || canvasWidth <= 0 || canvasHeight <= 0)
        return RECT {};
    int64_t w = windowWidth;
    int64_t h = windowHeight;
    // Whichever side limits the scale fills the window; the other is centred between bars.
    if (int64_t(windowWidth) * canvasHeight <= int64_t(windowHeight) * canvasWidth)
        h = (int64_t(windowWidth) * canvasHeight + canvasWidth / 2) / canvasWidth;
    else
        w = (int64_t(windowHeight) * canvasWidth + canvasHeight / 2) / canvasHeight;
    int32_t left = int32_t((windowWidth - w) / 2);
    int32_t top = int32_t((windowHeight - h) / 2);
    return RECT { left, top, left + int32_t(w), top + int32_t(h) };
}

POINT LetterboxWindowToCanvas(int x, int y, int windowWidth, int windowHeight, int canvasWidth, int canvasHeight)
{
    RECT box = LetterboxBox(windowWidth, windowHeight, canvasWidth, canvasHeight);
    if (IsRectEmpty(box))
        return POINT { x, y };
    int64_t cx = FloorDiv((int64_t(x) - box.left) * canvasWidth, RectWidth(box));
    int64_t cy = FloorDiv((int64_t(y) - box.top) * canvasHeight, RectHeight(box));
    return POINT { int32_t(cx), int32_t(cy) };
}

RECT LetterboxWindowPart(const RECT& area, const RECT& box, int canvasWidth, int canvasHeight)
{
    const int64_t bw = RectWidth(box);
    const int64_t bh = RectHeight(box);
    RECT part {
        box.left + int32_t(FloorDiv((int64_t(area.left) - 2) * bw, canvasWidth)),
        box.top + int32_t(FloorDiv((int64_t(area.top) - 2) * bh, canvasHeight)),
        box.left + int32_t(-FloorDiv(-(int64_t(area.right) + 2) * bw, canvasWidth)),
        box.top + int32_t(-FloorDiv(-(int64_t(area.bottom) + 2) * bh, canvasHeight)),
    };
    RECT inside {};
    IntersectRect(inside, part, box);
    return inside;
}

void ScaleIntoLetterbox(const PixelRows& canvas, uint8_t* window, int windowPitch, const RECT& box, const RECT& part)
{
    if (IsRectEmpty(part) || canvas.width <= 0 || canvas.height <= 0)
        return;
    if (Unscaled(canvas, box)) {
        CopyUnscaled(canvas, window, windowPitch, box, part);
        return;
    }
    const int boxWidth = RectWidth(box);
    const int boxHeight = RectHeight(box);
    const int width = RectWidth(part);
    std::vector<Sample> columns(static_cast<size_t>(width));
    // Each column's weight once per channel, as MixColumns takes them.
    std::vector<uint16_t> columnWeights(static_cast<size_t>(width) * 4);
    for (int x = 0; x < width; ++x) {
        columns[size_t(x)] = SampleAt(part.left + x - box.left, boxWidth, canvas.width);
        std::fill_n(columnWeights.begin() + 4 * x, 4, static_cast<uint16_t>(columns[size_t(x)].weight));
    }
    // Each canvas row is mixed across once and kept while the window rows below still sample
    // it; every window row then mixes two such rows. The result is the same word for word as
    // mixing the four canvas pixels anew for every window pixel.
    struct ScaledRow {
        int canvasRow { -1 };
        std::vector<uint32_t> pixels;
    };
    ScaledRow rows[2];
    for (ScaledRow& r : rows)
        r.pixels.resize(size_t(width));
    // The row of `canvasRow`, mixed; the row of `keepRow` stays cached.
    const auto scaledRow = [&](int canvasRow, int keepRow) -> const uint32_t* {
        for (const ScaledRow& r : rows)
            if (r.canvasRow == canvasRow)
                return r.pixels.data();
        // Window rows go down the canvas: the slot of the upper canvas row goes first.
        ScaledRow* victim = rows[0].canvasRow <= rows[1].canvasRow ? &rows[0] : &rows[1];
        if (victim->canvasRow == keepRow)
            victim = victim == &rows[0] ? &rows[1] : &rows[0];
        ScaledRow& r = *victim;
        MixColumns(CanvasRow(canvas, canvasRow), columns.data(), columnWeights.data(), r.pixels.data(), width);
        r.canvasRow = canvasRow;
        return r.pixels.data();
    };
    for (int y = part.top; y < part.bottom; ++y) {
        const Sample row = SampleAt(y - box.top, boxHeight, canvas.height);
        const uint32_t* top = scaledRow(row.first, row.second);
        const uint32_t* bottom = scaledRow(row.second, row.first);
        MixRow(top, bottom, WindowRow(window, windowPitch, y) + part.left, width, row.weight);
    }
}

void ScaleIntoLetterboxPlain(const PixelRows& canvas, uint8_t* window, int windowPitch, const RECT& box, const RECT& part)
{
    if (IsRectEmpty(part) || canvas.width <= 0 || canvas.height <= 0)
        return;
    if (Unscaled(canvas, box)) {
        CopyUnscaled(canvas, window, windowPitch, box, part);
        return;
    }
    for (int y = part.top; y < part.bottom; ++y) {
        const Sample row = SampleAt(y - box.top, RectHeight(box), canvas.height);
        const uint32_t* upper = CanvasRow(canvas, row.first);
        const uint32_t* lower = CanvasRow(canvas, row.second);
        uint32_t* out = WindowRow(window, windowPitch, y);
        for (int x = part.left; x < part.right; ++x) {
            const Sample column = SampleAt(x - box.left, RectWidth(box), canvas.width);
            const uint32_t top = Mix(upper[column.first], upper[column.second], column.weight);
            const uint32_t bottom = Mix(lower[column.first], lower[column.second], column.weight);
            out[x] = Mix(top, bottom, row.weight);
        }
    }
}
