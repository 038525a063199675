// The SDL window and renderer. What is asked of the X server directly lives in
// platform/XServer.cpp, the letterbox geometry and scaler in platform/Letterbox.cpp.
//
// Contents:
//   helpers                  SDL errors, first-frame trace, software OpenGL probe
//   IMTexture                locking and unlocking a texture's pixels
//   opening and closing      the real window, the headless display, the canvas
//   window geometry          letterboxing the canvas in the window, the icon
//   textures                 creation, the memory limit
//   drawing                  clip and draw limit, clearing, presenting (whole or an area), quads
//   device loss              reset notices and recovery

#include "platform/Display.h"

#include "platform/Debug.h"
#include "platform/Letterbox.h"
#include "platform/Text.h"
#include "platform/XServer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <unistd.h>

// Shared between a display and its textures, so that a texture outliving its display knows
// the renderer (and with it the texture) is gone.
struct IMDisplayState {
    SDL_Renderer* renderer { nullptr };
    // Textures are surfaces in ordinary memory (the software renderer).
    bool residentTextures { false };
    size_t memoryLimit { 0 };
    size_t memoryInUse { 0 };
};

namespace {

void ReportSdlError(const char* what)
{
    DebugOutput(std::string(what) + ": " + SDL_GetError());
}

// The same for a failure that leaves the program without a window: the user is told why.
void ReportSdlFailure(const char* what)
{
    ConsoleOutput(std::string(what) + ": " + SDL_GetError());
}

bool LooksLikeOutOfMemory(const char* error)
{
    std::string text(error ? error : "");
    std::transform(text.begin(), text.end(), text.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text.find("memory") != std::string::npos;
}

SDL_Rect ToSdl(const RECT& r) { return SDL_Rect { r.left, r.top, r.right - r.left, r.bottom - r.top }; }

// With TIRLAN_TRACE_FIRST_FRAME set, the first present writes "first frame <ms> ms": the
// time since the process started (its start time in /proc/self/stat, boot-clock ticks of
// 10 ms), or, more precisely, since TIRLAN_TRACE_FIRST_FRAME_SINCE when a launcher sets it
// (milliseconds of the boot clock just before it started the program).
void TraceFirstFrame()
{
    static bool done = false;
    if (done || !std::getenv("TIRLAN_TRACE_FIRST_FRAME"))
        return;
    done = true;
    if (const char* since = std::getenv("TIRLAN_TRACE_FIRST_FRAME_SINCE")) {
        timespec now {};
        if (::clock_gettime(CLOCK_BOOTTIME, &now) == 0) {
            const double nowMs = double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
            ConsoleOutput("first frame " + std::to_string(std::lround(nowMs - std::strtod(since, nullptr))) + " ms");
        }
        return;
    }
    std::ifstream file("/proc/self/stat");
    std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::istringstream fields(stat.substr(std::min(stat.size(), stat.rfind(')') + 1)));
    std::string field; // the fields after the name start at 3; the start time is 22
    for (int i = 3; i <= 22; ++i)
        fields >> field;
    timespec now {};
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    if (!fields || ticksPerSecond <= 0 || ::clock_gettime(CLOCK_BOOTTIME, &now) != 0)
        return;
    const double startMs = std::strtod(field.c_str(), nullptr) * 1000.0 / double(ticksPerSecond);
    const double nowMs = double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
    ConsoleOutput("first frame " + std::to_string(std::lround(nowMs - startMs)) + " ms");
}

// Whether the renderer draws through an OpenGL driver that rasterises on the processor
// (Mesa's llvmpipe, softpipe or swrast, as under Xvfb or without a graphics card). Such a
// driver copies every frame several times; SDL's own software renderer is far cheaper there.
bool DrawsThroughSoftwareOpenGl(SDL_Renderer* renderer)
{
    SDL_RendererInfo info {};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr
        || std::strncmp(info.name, "opengl", 6) != 0)
        return false;
    using GetString = const unsigned char* (*)(unsigned int);
    constexpr unsigned int kGlRenderer = 0x1F01;
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
    if (name == nullptr)
        return false;
    const std::string text(reinterpret_cast<const char*>(name));
    for (const char* soft : { "llvmpipe", "softpipe", "swrast", "Software Rasterizer" })
        if (text.find(soft) != std::string::npos)
            return true;
    return false;
}

bool IsPlainXrgb(const SDL_Surface* surface)
{
    const SDL_PixelFormat* f = surface->format;
    return f->BytesPerPixel == 4 && f->Rmask == 0x00FF0000u && f->Gmask == 0x0000FF00u
        && f->Bmask == 0x000000FFu;
}

} // namespace

// ---- IMTexture ---------------------------------------------------------------------------

IMTexture::~IMTexture()
{
    if (state && state->renderer && texture) {
        if (locked)
            SDL_UnlockTexture(texture);
        SDL_DestroyTexture(texture);
    }
    if (state)
        state->memoryInUse -= std::min(state->memoryInUse, size_t(width) * size_t(height) * 4);
}

uint8_t* IMTexture::Lock(int& pitch)
{
    pitch = 0;
    if (!state || !state->renderer || !texture)
        return nullptr;
    if (locked) {
        pitch = lockedPitch;
        return locked;
    }
    void* texels = nullptr;
    if (SDL_LockTexture(texture, nullptr, &texels, &lockedPitch) != 0) {
        ReportSdlError("texture lock failed");
        return nullptr;
    }
    locked = static_cast<uint8_t*>(texels);
    pitch = lockedPitch;
    return locked;
}

const uint8_t* IMTexture::Resident(int& pitch) const
{
    pitch = 0;
    if (!state || !state->renderer || locked || !resident)
        return nullptr;
    pitch = residentPitch;
    return resident;
}

void IMTexture::Unlock()
{
    if (!locked)
        return;
    if (format == TextureFormat::XRGB) {
        for (int y = 0; y < height; ++y) {
            uint8_t* row = locked + size_t(y) * size_t(lockedPitch);
            for (int x = 0; x < width; ++x)
                row[x * 4 + 3] = 0xFF;
        }
    }
    SDL_UnlockTexture(texture);
    locked = nullptr;
    lockedPitch = 0;
}

// ---- Opening and closing -----------------------------------------------------------------

std::unique_ptr<IMDisplay> IMDisplay::OpenWindow(const std::wstring& title, bool windowed,
    const std::function<void()>& whileOpening)
{
    std::unique_ptr<IMDisplay> display(new IMDisplay());
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        ReportSdlFailure("video initialisation failed");
        return nullptr;
    }
    display->initFlags = SDL_INIT_VIDEO;
    // Without a display SDL falls back to a driver that shows nothing; unless asked for by
    // name, that is no window at all.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)
        && std::getenv("SDL_VIDEODRIVER") == nullptr) {
        const char* x = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        const std::string why = x ? std::string("DISPLAY=") + x + " cannot be reached"
            : wayland ? std::string("WAYLAND_DISPLAY=") + wayland + " cannot be reached"
                      : std::string("neither DISPLAY nor WAYLAND_DISPLAY is set");
        ConsoleOutput("display: no display to show the window on (" + why + ")");
        return nullptr;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");

    // TIRLAN_RENDERER=software or =accelerated chooses; otherwise the software renderer serves
    // an X server without direct rendering, and an accelerated renderer is kept unless its
    // driver turns out to rasterise on the processor.
    XServerTraits server;
    if (driver != nullptr && std::strcmp(driver, "x11") == 0)
        server = AskXServer();
    if (whileOpening)
        whileOpening();
    const char* choice = std::getenv("TIRLAN_RENDERER");
    const bool forceAccelerated = choice != nullptr && std::strcmp(choice, "accelerated") == 0;
    const bool forceSoftware = (choice != nullptr && std::strcmp(choice, "software") == 0)
        || (!forceAccelerated && server.withoutDirectRendering);
    // Nor may SDL back the window surface the software canvas is presented to with OpenGL.
    if (forceSoftware)
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");

    Uint32 flags = 0;
    int x = int(SDL_WINDOWPOS_CENTERED);
    int y = int(SDL_WINDOWPOS_CENTERED);
    int width = kCanvasWidth;
    int height = kCanvasHeight;
    SDL_DisplayMode desktop {};
    if (!windowed) {
        flags = SDL_WINDOW_FULLSCREEN_DESKTOP;
        // A window manager makes the window full screen. Without one, the window is made
        // desktop-sized and borderless from the start, so that it covers the screen all the
        // same. (With a manager, that would only slow the start: SDL waits up to 100 ms for
        // the full-screen request to change the window, and a window that is already as
        // large as the screen never changes.)
        if (!server.windowManager && SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w > 0
            && desktop.h > 0) {
            flags |= SDL_WINDOW_BORDERLESS;
            x = 0;
            y = 0;
            width = desktop.w;
            height = desktop.h;
        }
    }
    const std::string utf8Title = WideToUtf8(title);
    display->window = SDL_CreateWindow(utf8Title.c_str(), x, y, width, height, flags);
    if (!display->window) {
        ReportSdlFailure("window creation failed");
        return nullptr;
    }
    // SDL writes the title's UTF-8 bytes into WM_NAME as if they were Latin-1.
    SetWindowNameProperty(display->window, utf8Title);
    if (!forceSoftware)
        display->renderer = SDL_CreateRenderer(display->window, -1,
            SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
    if (display->renderer && !forceAccelerated && DrawsThroughSoftwareOpenGl(display->renderer)) {
        SDL_DestroyRenderer(display->renderer);
        display->renderer = nullptr;
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        DebugOutput("display: OpenGL rasterises on the processor here; drawing with the software renderer");
    } else if (!display->renderer && !forceSoftware) {
        ReportSdlError("accelerated renderer unavailable, using the software renderer");
    }
    if (!display->renderer) {
        // The software renderer draws into a canvas surface of our own; presents scale what
        // changed of it into the window surface.
        display->surface = SDL_CreateRGBSurfaceWithFormat(0, kCanvasWidth, kCanvasHeight, 32, SDL_PIXELFORMAT_ARGB8888);
        if (display->surface)
            display->renderer = SDL_CreateSoftwareRenderer(display->surface);
    }
    if (!display->renderer) {
        ReportSdlFailure("renderer creation failed");
        return nullptr;
    }
    if (!display->FinishOpening(kCanvasWidth, kCanvasHeight))
        return nullptr;
    return display;
}

std::unique_ptr<IMDisplay> IMDisplay::OpenHeadless(int width, int height, int outputWidth, int outputHeight)
{
    if (width <= 0 || height <= 0 || outputWidth < 0 || outputHeight < 0)
        return nullptr;
    std::unique_ptr<IMDisplay> display(new IMDisplay());
    // Video (and with it the event queue) is initialised as for a window; without a display
    // server the dummy driver serves, and the software renderer needs neither.
    // With no display server in sight, go straight to the dummy driver rather than let every
    // real driver try (and complain).
    bool noServer = !SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY");
    if (!SDL_WasInit(SDL_INIT_VIDEO) && noServer && !SDL_getenv("SDL_VIDEODRIVER"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        display->initFlags = SDL_INIT_VIDEO;
    } else {
        if (!SDL_getenv("SDL_VIDEODRIVER"))
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
            display->initFlags = SDL_INIT_VIDEO;
        else if (SDL_InitSubSystem(SDL_INIT_EVENTS) == 0)
            display->initFlags = SDL_INIT_EVENTS;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");

    display->surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!display->surface) {
        ReportSdlError("surface creation failed");
        return nullptr;
    }
    display->renderer = SDL_CreateSoftwareRenderer(display->surface);
    if (!display->renderer) {
        ReportSdlError("software renderer creation failed");
        return nullptr;
    }
    if (outputWidth > 0 && outputHeight > 0) {
        display->output = SDL_CreateRGBSurfaceWithFormat(0, outputWidth, outputHeight, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!display->output) {
            ReportSdlError("output surface creation failed");
            return nullptr;
        }
    }
    if (!display->FinishOpening(width, height))
        return nullptr;
    return display;
}

bool IMDisplay::FinishOpening(int width, int height)
{
    canvasWidth = width;
    canvasHeight = height;
    state = std::make_shared<IMDisplayState>();
    state->renderer = renderer;
    state->residentTextures = DrawsIntoSurface();
    if (!CreateCanvas())
        return false;
    Clear();
    return true;
}

IMDisplay::~IMDisplay()
{
    if (canvas && renderer)
        SDL_DestroyTexture(canvas);
    if (renderer)
        SDL_DestroyRenderer(renderer); // also destroys every texture still alive
    if (state)
        state->renderer = nullptr;
    if (window)
        SDL_DestroyWindow(window);
    if (surface)
        SDL_FreeSurface(surface);
    if (output)
        SDL_FreeSurface(output);
    if (initFlags)
        SDL_QuitSubSystem(initFlags);
}

bool IMDisplay::CreateCanvas()
{
    outputStale = true;
    limit = RECT { 0, 0, canvasWidth, canvasHeight };
    if (surface) {
        // The renderer draws straight into the canvas surface.
        clip = limit;
        ApplyClip();
        return true;
    }
    if (canvas)
        SDL_DestroyTexture(canvas);
    canvas = SDL_CreateTexture(
        renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, canvasWidth, canvasHeight);
    if (!canvas) {
        ReportSdlError("canvas creation failed");
        return false;
    }
    SDL_SetTextureBlendMode(canvas, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(canvas, SDL_ScaleModeLinear);
    if (SDL_SetRenderTarget(renderer, canvas) != 0) {
        ReportSdlError("canvas cannot be drawn into");
        return false;
    }
    clip = RECT { 0, 0, canvasWidth, canvasHeight };
    ApplyClip();
    return true;
}

// ---- Window geometry ---------------------------------------------------------------------

uint32_t IMDisplay::WindowId() const { return window ? SDL_GetWindowID(window) : 0; }

bool IMDisplay::IsMinimized() const
{
    if (!window)
        return false;
    Uint32 flags = SDL_GetWindowFlags(window);
    return (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
}

RECT IMDisplay::LetterboxRect(int windowWidth, int windowHeight, int canvasW, int canvasH)
{
    return LetterboxBox(windowWidth, windowHeight, canvasW, canvasH);
}

POINT IMDisplay::WindowToCanvas(int x, int y, int windowWidth, int windowHeight, int canvasW, int canvasH)
{
    return LetterboxWindowToCanvas(x, y, windowWidth, windowHeight, canvasW, canvasH);
}

RECT IMDisplay::LetterboxRect() const
{
    int w = canvasWidth;
    int h = canvasHeight;
    // The renderer's output size would answer the canvas size while the canvas is the target.
    if (window)
        SDL_GetWindowSizeInPixels(window, &w, &h);
    else if (output)
        w = output->w, h = output->h;
    return LetterboxRect(w, h, canvasWidth, canvasHeight);
}

POINT IMDisplay::WindowToCanvas(int x, int y) const
{
    int w = canvasWidth;
    int h = canvasHeight;
    if (window)
        SDL_GetWindowSize(window, &w, &h);
    return WindowToCanvas(x, y, w, h, canvasWidth, canvasHeight);
}

bool IMDisplay::SetIcon(const uint8_t* bgra, int width, int height, int pitch)
{
    if (!window || !bgra || width <= 0 || height <= 0 || pitch < width * 4)
        return false;
    // B, G, R, A bytes are one ARGB8888 word each on this little-endian platform.
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint8_t*>(bgra), width, height, 32, pitch, SDL_PIXELFORMAT_ARGB8888);
    if (!icon)
        return false;
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
    return true;
}

// ---- Textures ----------------------------------------------------------------------------

std::unique_ptr<IMTexture> IMDisplay::CreateTexture(
    int width, int height, TextureFormat format, bool& outOfMemory)
{
    outOfMemory = false;
    if (width <= 0 || height <= 0 || !renderer)
        return nullptr;
    size_t bytes = size_t(width) * size_t(height) * 4;
    if (state->memoryLimit != 0 && state->memoryInUse + bytes > state->memoryLimit) {
        outOfMemory = true;
        return nullptr;
    }
    SDL_Texture* texture = SDL_CreateTexture(
        renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!texture) {
        outOfMemory = LooksLikeOutOfMemory(SDL_GetError());
        ReportSdlError("texture creation failed");
        return nullptr;
    }
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);

    std::unique_ptr<IMTexture> result(new IMTexture());
    result->state = state;
    result->texture = texture;
    result->width = width;
    result->height = height;
    result->format = format;
    state->memoryInUse += bytes;

    int pitch = 0;
    uint8_t* texels = result->Lock(pitch);
    if (!texels)
        return nullptr;
    std::memset(texels, 0, size_t(pitch) * size_t(height));
    if (state->residentTextures) {
        // The software renderer's lock hands out the texture's own memory, which stays put.
        result->resident = texels;
        result->residentPitch = pitch;
    }
    result->Unlock();
    return result;
}

void IMDisplay::SetTextureMemoryLimit(size_t bytes)
{
    if (state)
        state->memoryLimit = bytes;
}

size_t IMDisplay::TextureMemoryInUse() const { return state ? state->memoryInUse : 0; }

// ---- Drawing -----------------------------------------------------------------------------

bool IMDisplay::ApplyClip() const
{
    RECT whole { 0, 0, canvasWidth, canvasHeight };
    RECT visible {};
    RECT limited {};
    if (!IntersectRect(visible, clip, whole) || !IntersectRect(limited, visible, limit))
        return false;
    SDL_Rect r = ToSdl(limited);
    SDL_RenderSetClipRect(renderer, &r);
    return true;
}

void IMDisplay::SetClipRect(const RECT& rect)
{
    clip = rect;
    ApplyClip();
}

void IMDisplay::SetDrawLimit(const RECT& rect)
{
    limit = rect;
    ApplyClip();
}

void IMDisplay::Clear()
{
    if (!renderer)
        return;
    if (canvas)
        SDL_SetRenderTarget(renderer, canvas);
    clip = RECT { 0, 0, canvasWidth, canvasHeight };
    limit = clip;
    SDL_RenderSetClipRect(renderer, nullptr);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    ApplyClip();
}

void IMDisplay::ClearArea(const RECT& area)
{
    if (!renderer)
        return;
    if (canvas)
        SDL_SetRenderTarget(renderer, canvas);
    clip = RECT { 0, 0, canvasWidth, canvasHeight };
    limit = area;
    cutStretched = RECT {};
    if (!ApplyClip())
        return; // nothing of the area lies on the canvas
    // The clear of a renderer ignores the clip rectangle; a fill keeps to it.
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_Rect r = ToSdl(area);
    SDL_RenderFillRect(renderer, &r);
}

void IMDisplay::Present()
{
    if (!renderer)
        return;
    if (DrawsIntoSurface()) {
        PresentToOutput(nullptr);
        TraceFirstFrame();
        return;
    }
    if (!canvas)
        return;
    SDL_SetRenderTarget(renderer, nullptr);
    SDL_RenderSetClipRect(renderer, nullptr);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_Rect box = ToSdl(LetterboxRect());
    SDL_RenderCopy(renderer, canvas, nullptr, &box);
    SDL_RenderPresent(renderer);
    lastPresented = size_t(box.w) * size_t(box.h);
    TraceFirstFrame();
    SDL_SetRenderTarget(renderer, canvas);
    ApplyClip();
}

void IMDisplay::PresentArea(const RECT& area)
{
    if (!renderer)
        return;
    limit = RECT { 0, 0, canvasWidth, canvasHeight };
    // An accelerated renderer presents whole frames; the canvas outside the area is intact.
    if (!DrawsIntoSurface()) {
        Present();
        return;
    }
    PresentToOutput(&area);
    TraceFirstFrame();
    limit = RECT { 0, 0, canvasWidth, canvasHeight };
    ApplyClip();
}

SDL_Surface* IMDisplay::OutputSurface()
{
    if (window)
        return SDL_GetWindowSurface(window);
    return output;
}

bool IMDisplay::PresentToOutput(const RECT* area)
{
    lastPresented = 0;
    SDL_RenderFlush(renderer); // the software renderer may still hold queued drawing
    SDL_Surface* out = OutputSurface();
    if (!out || !surface)
        return false;
    const bool full = area == nullptr || outputStale || out != presentedTo || out->w != presentedWidth
        || out->h != presentedHeight;
    const RECT box = LetterboxRect(out->w, out->h, canvasWidth, canvasHeight);
    if (IsRectEmpty(box))
        return false;
    RECT part = box;
    if (!full) {
        part = LetterboxWindowPart(*area, box, canvasWidth, canvasHeight);
        if (IsRectEmpty(part))
            return true;
    }
    if (!IsPlainXrgb(out)) {
        // An unusual window format: SDL converts, and the whole window goes.
        SDL_FillRect(out, nullptr, SDL_MapRGB(out->format, 0, 0, 0));
        SDL_Rect b = ToSdl(box);
        SDL_BlitScaled(surface, nullptr, out, &b);
        part = RECT { 0, 0, out->w, out->h };
    } else {
        if (full)
            SDL_FillRect(out, nullptr, 0xFF000000u);
        if (SDL_MUSTLOCK(out) && SDL_LockSurface(out) != 0)
            return false;
        const PixelRows rows { static_cast<const uint8_t*>(surface->pixels), surface->pitch, surface->w, surface->h };
        ScaleIntoLetterbox(rows, static_cast<uint8_t*>(out->pixels), out->pitch, box, part);
        if (SDL_MUSTLOCK(out))
            SDL_UnlockSurface(out);
        if (full)
            part = RECT { 0, 0, out->w, out->h };
    }
    if (window) {
        const SDL_Rect r = ToSdl(part);
        if (SDL_UpdateWindowSurfaceRects(window, &r, 1) != 0)
            ReportSdlError("window update failed");
    }
    presentedTo = out;
    presentedWidth = out->w;
    presentedHeight = out->h;
    outputStale = false;
    lastPresented = size_t(RectWidth(part)) * size_t(RectHeight(part));
    return true;
}

void IMDisplay::DrawQuad(IMTexture& texture, const std::array<QuadVertex, 4>& corners)
{
    if (!renderer || !texture.texture || texture.locked)
        return;
    RECT whole { 0, 0, canvasWidth, canvasHeight };
    RECT visible {};
    RECT limited {};
    if (!IntersectRect(visible, clip, whole) || !IntersectRect(limited, visible, limit))
        return; // SDL would take an empty clip rectangle as "no clipping"
    // A quad wholly outside the drawable part covers no pixel there: no need to hand it over.
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const QuadVertex& c : corners) {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    if (!(maxX > float(limited.left) && minX < float(limited.right) && maxY > float(limited.top)
            && minY < float(limited.bottom)))
        return;
    const RECT bounds { int32_t(std::floor(minX)), int32_t(std::floor(minY)), int32_t(std::ceil(maxX)),
        int32_t(std::ceil(maxY)) };
    if (!RectContains(limited, bounds)) {
        const float stretchX = (corners[1].u - corners[0].u) * float(texture.width) - (corners[1].x - corners[0].x);
        const float stretchY = (corners[3].v - corners[0].v) * float(texture.height) - (corners[3].y - corners[0].y);
        if (std::fabs(stretchX) > 0.001f || std::fabs(stretchY) > 0.001f) {
            RECT inside {};
            if (IntersectRect(inside, bounds, visible))
                cutStretched = UnionRect(cutStretched, inside);
        }
    }
    if (canvas && SDL_GetRenderTarget(renderer) != canvas) {
        SDL_SetRenderTarget(renderer, canvas);
        ApplyClip();
    }
    SDL_Vertex vertices[4];
    for (size_t i = 0; i < 4; ++i) {
        const QuadVertex& c = corners[i];
        vertices[i].position = SDL_FPoint { c.x, c.y };
        vertices[i].color = SDL_Color { Uint8((c.diffuse >> 16) & 0xFF), Uint8((c.diffuse >> 8) & 0xFF),
            Uint8(c.diffuse & 0xFF), Uint8(c.diffuse >> 24) };
        vertices[i].tex_coord = SDL_FPoint { c.u, c.v };
    }
    static const int kFan[6] = { 0, 1, 2, 0, 2, 3 };
    SDL_RenderGeometry(renderer, texture.texture, vertices, 4, kFan, 6);
}

std::vector<uint32_t> IMDisplay::ReadPixels() const
{
    std::vector<uint32_t> out;
    if (!renderer)
        return out;
    if (canvas && SDL_GetRenderTarget(renderer) != canvas) {
        SDL_SetRenderTarget(renderer, canvas);
        ApplyClip();
    }
    out.resize(size_t(canvasWidth) * size_t(canvasHeight));
    SDL_Rect whole { 0, 0, canvasWidth, canvasHeight };
    if (SDL_RenderReadPixels(renderer, &whole, SDL_PIXELFORMAT_ARGB8888, out.data(), canvasWidth * 4) != 0) {
        ReportSdlError("reading the canvas failed");
        out.clear();
    }
    return out;
}

std::vector<uint32_t> IMDisplay::ReadOutputPixels() const
{
    std::vector<uint32_t> pixels;
    if (!output)
        return pixels;
    pixels.resize(size_t(output->w) * size_t(output->h));
    for (int y = 0; y < output->h; ++y)
        std::memcpy(pixels.data() + size_t(y) * size_t(output->w),
            static_cast<const uint8_t*>(output->pixels) + size_t(y) * size_t(output->pitch), size_t(output->w) * 4);
    return pixels;
}

int IMDisplay::OutputWidth() const { return output ? output->w : 0; }
int IMDisplay::OutputHeight() const { return output ? output->h : 0; }

// ---- Device loss -------------------------------------------------------------------------

void IMDisplay::NotifyReset(bool deviceReset)
{
    // Either reset loses the canvas; a device reset loses every texture as well. The caller
    // rebuilds all of its textures in both cases.
    (void)deviceReset;
    lost = true;
    outputStale = true;
}

bool IMDisplay::Recover()
{
    if (!renderer)
        return false;
    lost = !CreateCanvas();
    if (!lost)
        Clear();
    return !lost;
}
