#pragma once
// What the program asks of an X server directly through Xlib rather than through SDL: what
// kind of server the window is about to be opened on.

// What the window is opened on, learnt from an X server on a connection of its own before
// any window exists.
struct XServerTraits {
    // The server offers no direct rendering (DRI2 or DRI3), as Xvfb and remote displays do:
    // OpenGL would rasterise on the processor, and merely loading that driver costs some
    // 60 MB.
    bool withoutDirectRendering { false };
    // A window manager that carries out full-screen requests (EWMH) runs.
    bool windowManager { true };
};

// Asks the X server named by DISPLAY. When it cannot be reached: direct rendering and a
// window manager are assumed (what SDL would do without asking).
XServerTraits AskXServer();
