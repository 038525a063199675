/*
 * Keeps the current paint device and widens drawnBounds by each drawn box, clipped to the
 * viewport, for DrawQuad implementations to call.
 */
#include "graphics/PaintDevice.h"

#include <cmath>

namespace {
IMPaintDevice* currentDevice = nullptr;
}

IMPaintDevice* GetPaintDevice() { return currentDevice; }
void SetPaintDevice(IMPaintDevice* device) { currentDevice = device; }

void IMPaintDevice::NoteDrawn(float left, float top, float right, float bottom)
{
    // Nothing is recorded while no bounds are wanted, or for an empty, inverted or NaN box, since
    // every comparison with NaN is false.
    if (drawnBounds == nullptr || !(left < right) || !(top < bottom))
        return;
    // Pixels whose centres the box may touch, generously: whole pixels around it.
    const RECT box { int32_t(std::floor(left)), int32_t(std::floor(top)), int32_t(std::ceil(right)),
        int32_t(std::ceil(bottom)) };
    RECT inside {};
    if (IntersectRect(inside, box, GetViewport()))
        *drawnBounds = UnionRect(*drawnBounds, inside);
}
