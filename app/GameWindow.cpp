#include "app/GameWindow.h"

#include "framework/Window.h"
#include "graphics/ImageDecoder.h"
#include "graphics/Skin.h"
#include "platform/Display.h"
#include "platform/FontSource.h"
#include "platform/Resources.h"

#include <malloc.h>

namespace {
constexpr uint16_t windowIconResource = 500;
}

IMWindow* OpenGameWindow(const std::wstring& title, bool windowed)
{
    // Pictures, decoded frames and sound buffers come and go with the screens. Blocks of
    // 128 KB and more are mapped on their own (glibc would otherwise raise that threshold as
    // such blocks are freed and serve them from the heap, where freed memory stays resident),
    // so that what a screen frees goes back to the system.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    // Every thread allocates from the one heap: an arena of its own would keep the blocks a
    // decoding thread freed resident, even after the thread has ended.
    mallopt(M_ARENA_MAX, 1);
    // Every screen writes in Arial and wears the skin: the face is looked up and the skin
    // decoded while the window manager takes the window. Not earlier: while the process has a
    // single thread, the C library reads files without locking, and starting the video system
    // reads the keyboard's compose table a character at a time.
    IMWindow* window = IMWindow::Create(title, windowed, [] {
        PrepareFontFaces({ L"Arial" });
        PrepareSkin();
    });
    if (window == nullptr)
        return nullptr;
    // A missing or damaged icon leaves the desktop's default one.
    if (auto icon = DecodeImage(FindNumberedResource(windowIconResource)))
        window->Display()->SetIcon(icon->bgra.data(), icon->width, icon->height, icon->width * 4);
    return window;
}

size_t DressInSkin() { return RegisterSkin(); }
