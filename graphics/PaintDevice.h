#pragma once
// What the paint traversal and the views need from the renderer: the device viewport that
// clips, the drawing origin that offsets every quad, and the quad itself. The resource
// manager implements it on the real device; tests use a recording double.

#include "platform/Geometry.h"

#include <cstdint>

class IMPaintDevice {
public:
    virtual ~IMPaintDevice() = default;

    // The device viewport in back-buffer pixels (left, top, right, bottom). It clips; it
    // does not move the origin.
    virtual RECT GetViewport() const = 0;
    virtual void SetViewport(const RECT& viewport) = 0;

    // Draws the texture of table slot `textureIndex` into `dest` (relative to the origin).
    // `source` is a rectangle in image pixels, or null for the whole image. `colour` (ARGB)
    // multiplies texel colour and alpha; `angle` rotates about the centre of `dest`.
    virtual void DrawQuad(int textureIndex, const RECT& dest, const RECT* source, uint32_t colour,
        float angle) = 0;

    // Drawing origin added to every quad; containers move it while they paint children.
    int32_t originX { 0 };
    int32_t originY { 0 };

    // While not null, every quad drawn widens this rectangle by its bounding box (back-buffer
    // pixels) as far as it lies inside the viewport; the paint traversal learns from it
    // where each control drew.
    RECT* drawnBounds { nullptr };

    // While not null, the frame redraws only this part of the back buffer (the rest stays as
    // the last frame left it). A control that has not changed since it last drew, and drew
    // nothing inside this part then, has nothing to give it: the paint traversal passes such
    // controls over, so that a blinking caret does not walk every picture and glyph on screen.
    const RECT* redrawArea { nullptr };

protected:
    // Widens *drawnBounds by the box (left, top)-(right, bottom) in back-buffer pixels.
    void NoteDrawn(float left, float top, float right, float bottom);
};

// The device the tree paints through (null before a device exists). Not owned.
IMPaintDevice* GetPaintDevice();
void SetPaintDevice(IMPaintDevice* device);
