#pragma once
// What the main window needs of the drawing floor to show frames: the paint device the tree
// draws through, the frame operations around it, and device loss. The resource manager
// implements it; the window holds it and reaches nothing else of the drawing floor.
//
// A frame: BeginScene, Clear (or ClearArea for a frame that redraws only part of the back
// buffer), the tree paints, EndScene, Present (or PresentArea). User-interface thread only.

#include "graphics/PaintDevice.h"
#include "platform/Geometry.h"

#include <cstdint>

class IMDisplay;

class IMFrameDevice : public IMPaintDevice {
public:
    // The back buffer the frames are drawn into, in pixels.
    virtual int BackBufferWidth() const = 0;
    virtual int BackBufferHeight() const = 0;

    virtual void BeginScene() = 0;
    virtual void EndScene() = 0;
    // Fills the back buffer opaque black and resets the viewport to all of it.
    virtual void Clear() = 0;
    // Shows the back buffer.
    virtual void Present() = 0;
    // A frame that redraws only `area` (back-buffer pixels): ClearArea fills it black and
    // keeps drawing inside it; PresentArea shows only what lies in it and lifts the limit.
    virtual void ClearArea(const RECT& area) = 0;
    virtual void PresentArea(const RECT& area) = 0;
    // Since ClearArea: the bounds of the stretched pictures the area cut (they may come out
    // differently from whole ones; the window redraws them whole).
    virtual RECT CutStretchedQuads() const = 0;

    // True when the device was reset and has not been recovered; nothing can be drawn then.
    virtual bool IsDeviceLost() = 0;
    // Rebuilds the device after a reset; true when drawing works again.
    virtual bool RecoverDevice() = 0;

    // The first frame is on the screen: what was kept ready for it may be let go.
    virtual void FirstFrameShown() = 0;

    // Frame ticks (drawn or skipped because nothing changed); the main window counts them.
    uint32_t frameCount { 0 };
};

// Starts the process-wide drawing device on `display` (not owned; must outlive the device) and
// installs it as the paint device. Throws std::runtime_error when it cannot draw there.
IMFrameDevice* StartFrameDevice(IMDisplay* display, bool windowed);
// Ends the device StartFrameDevice started; nothing when none runs.
void StopFrameDevice();
