#pragma once
// What the program asks of an X server, or tells it, directly through Xlib rather than
// through SDL: what kind of server the window is about to be opened on, and the window's
// old-style title.

#include <string>

struct SDL_Window;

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

// Sets the window's WM_NAME to `utf8Title` in an encoding its type allows: STRING (Latin-1)
// when the title fits it, else COMPOUND_TEXT, as Xlib's text-property conversion makes them,
// so that programs reading the old property (xdotool search --name, xprop, older window
// managers and task bars) read the title right. False when the window is not an X window or
// the title cannot be converted; the property is then left as it was.
bool SetWindowNameProperty(SDL_Window* window, const std::string& utf8Title);
