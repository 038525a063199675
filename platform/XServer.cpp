#include "platform/XServer.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// The window manager's check window, when one announces itself on the root window.
Window WindowManagerCheck(Display* x, Window on)
{
    const Atom check = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None)
        return None;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Window found = None;
    if (XGetWindowProperty(x, on, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) == Success
        && type == XA_WINDOW && format == 32 && count == 1 && data != nullptr)
        found = *reinterpret_cast<Window*>(data);
    if (data != nullptr)
        XFree(data);
    return found;
}

} // namespace

XServerTraits AskXServer()
{
    XServerTraits traits;
    Display* x = XOpenDisplay(nullptr);
    if (x == nullptr)
        return traits;
    int opcode = 0, event = 0, error = 0;
    const bool direct = XQueryExtension(x, "DRI3", &opcode, &event, &error) || XQueryExtension(x, "DRI2", &opcode, &event, &error);
    traits.withoutDirectRendering = !direct;
    // A live manager's check window names itself (a stale property of a dead one does not).
    const Window check = WindowManagerCheck(x, DefaultRootWindow(x));
    traits.windowManager = check != None && WindowManagerCheck(x, check) == check;
    XCloseDisplay(x);
    return traits;
}

bool SetWindowNameProperty(SDL_Window* window, const std::string& utf8Title)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11
        || info.info.x11.display == nullptr)
        return false;
    Display* x = info.info.x11.display;
    // XStdICCTextStyle: STRING when every character is Latin-1, COMPOUND_TEXT otherwise.
    char* list[] = { const_cast<char*>(utf8Title.c_str()) };
    XTextProperty property {};
    // A positive answer counts characters no encoding of the property holds (they become a
    // default character); the rest of the title is still right.
    if (Xutf8TextListToTextProperty(x, list, 1, XStdICCTextStyle, &property) < 0 || property.value == nullptr)
        return false;
    XSetWMName(x, info.info.x11.window, &property);
    XFree(property.value);
    XFlush(x);
    return true;
}
