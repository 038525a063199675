#pragma once
// The letterbox: where the canvas lies in a window of another size (aspect kept, centred
// between black bars), how window positions map back to canvas pixels, and the scaler that
// copies the canvas into it with bilinear filtering. Plain functions over rows of 32-bit
// pixels (0xAARRGGBB words; bytes B, G, R, A in memory); no window or renderer involved.

#include "platform/Geometry.h"

#include <cstdint>

// Rows of 32-bit pixels: `width` x `height` words, `pitch` bytes from one row to the next.
struct PixelRows {
    const uint8_t* pixels { nullptr };
    int pitch { 0 };
    int width { 0 };
    int height { 0 };
};

// Where a canvas of canvasWidth x canvasHeight lies in a window of windowWidth x
// windowHeight: whichever side limits the scale fills the window, the other is centred.
// Empty when any size is not positive.
RECT LetterboxBox(int windowWidth, int windowHeight, int canvasWidth, int canvasHeight);
// A window position mapped to canvas pixels (positions in the bars map outside the canvas).
POINT LetterboxWindowToCanvas(int x, int y, int windowWidth, int windowHeight, int canvasWidth,
    int canvasHeight);
// The window pixels (inside `box`) whose image may change when the canvas rectangle `area`
// changes: every pixel that samples a canvas pixel in it, with a margin.
RECT LetterboxWindowPart(const RECT& area, const RECT& box, int canvasWidth, int canvasHeight);

// Writes the part `part` (window pixels, inside `box`) of the canvas scaled into `box` to the
// window rows `window` (`windowPitch` bytes per row, at least box.right words wide and
// box.bottom rows high). Every window pixel is a function of the canvas and its own position
// alone, so scaling a part gives exactly the pixels that scaling the whole box gives there.
// A box of the canvas's own size is a plain copy. Uses SSE2 where the processor has it.
void ScaleIntoLetterbox(const PixelRows& canvas, uint8_t* window, int windowPitch, const RECT& box,
    const RECT& part);
// The same pixels, each mixed from its four canvas pixels one at a time: the reference the
// fast scaler is held to.
void ScaleIntoLetterboxPlain(const PixelRows& canvas, uint8_t* window, int windowPitch,
    const RECT& box, const RECT& part);
