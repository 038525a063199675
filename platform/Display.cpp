// Contents:
//   helpers                  SDL errors, first-frame trace, software OpenGL and X server
//                            probes, scaling the canvas into the window's surface
//   IMTexture                locking and unlocking a texture's pixels
//   opening and closing      the real window, the headless display, the canvas
//   window geometry          letterboxing the canvas in the window, the icon
//   textures                 creation, the memory limit
//   drawing                  clip and draw limit, clearing, presenting (whole or an area), quads
//   device loss              reset notices and recovery

#include "platform/Display.h"

#include "platform/Debug.h"
#include "platform/Text.h"

#include <SDL.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Floor division for possibly negative numerators (positions in the left or top bar).
int64_t FloorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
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

// What the window is opened on, learnt from an X server on a connection of its own before
// any window exists.
struct ServerTraits {
    // The server offers no direct rendering (DRI2 or DRI3), as Xvfb and remote displays do:
    // OpenGL would rasterise on the processor, and merely loading that driver costs some
    // 60 MB.
    bool withoutDirectRendering { false };
    // A window manager that carries out full-screen requests (EWMH) runs.
    bool windowManager { true };
};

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

ServerTraits AskServer()
{
    ServerTraits traits;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "x11") != 0)
        return traits;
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

bool IsPlainXrgb(const SDL_Surface* surface)
{
    const SDL_PixelFormat* f = surface->format;
    return f->BytesPerPixel == 4 && f->Rmask == 0x00FF0000u && f->Gmask == 0x0000FF00u
        && f->Bmask == 0x000000FFu;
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

Sample SampleAt(int i, int boxSize, int canvasSize)
{
    const int64_t fixed = ((int64_t(2 * i + 1) * canvasSize) << 16) / (int64_t(2) * boxSize) - 32768;
    const int64_t limit = int64_t(canvasSize - 1) << 16;
    const int64_t u = std::clamp<int64_t>(fixed, 0, limit);
    const int first = int(u >> 16);
    return Sample { first, std::min(first + 1, canvasSize - 1), uint32_t((u >> 8) & 0xFF) };
}

// Copies the part `part` (window pixels, inside `box`) of the canvas image scaled into `box`
// to `dst`. Every window pixel is a function of the canvas and its own position alone, so
// scaling a part gives exactly the pixels that scaling the whole box gives there.
void ScaleInto(const SDL_Surface* canvas, SDL_Surface* dst, const RECT& box, const RECT& part)
{
    const int boxWidth = RectWidth(box);
    const int boxHeight = RectHeight(box);
    const auto* srcBase = static_cast<const uint8_t*>(canvas->pixels);
    auto* dstBase = static_cast<uint8_t*>(dst->pixels);
    const int width = RectWidth(part);
    if (boxWidth == canvas->w && boxHeight == canvas->h) {
        for (int y = part.top; y < part.bottom; ++y)
            std::memcpy(dstBase + size_t(y) * size_t(dst->pitch) + size_t(part.left) * 4,
                srcBase + size_t(y - box.top) * size_t(canvas->pitch) + size_t(part.left - box.left) * 4,
                size_t(width) * 4);
        return;
    }
    std::vector<Sample> columns(static_cast<size_t>(width));
    // Each column's weight once per channel, as MixColumns takes them.
    std::vector<uint16_t> columnWeights(static_cast<size_t>(width) * 4);
    for (int x = 0; x < width; ++x) {
        columns[size_t(x)] = SampleAt(part.left + x - box.left, boxWidth, canvas->w);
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
        const auto* src = reinterpret_cast<const uint32_t*>(srcBase + size_t(canvasRow) * size_t(canvas->pitch));
        MixColumns(src, columns.data(), columnWeights.data(), r.pixels.data(), width);
        r.canvasRow = canvasRow;
        return r.pixels.data();
    };
    for (int y = part.top; y < part.bottom; ++y) {
        const Sample row = SampleAt(y - box.top, boxHeight, canvas->h);
        const uint32_t* top = scaledRow(row.first, row.second);
        const uint32_t* bottom = scaledRow(row.second, row.first);
        auto* out = reinterpret_cast<uint32_t*>(dstBase + size_t(y) * size_t(dst->pitch)) + part.left;
        MixRow(top, bottom, out, width, row.weight);
    }
}

// The window pixels whose image may change when the canvas rectangle `area` changes: every
// pixel that samples a canvas pixel in it, with a margin.
RECT WindowPartOf(const RECT& area, const RECT& box, int canvasWidth, int canvasHeight)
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
    const ServerTraits server = AskServer();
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
    display->window = SDL_CreateWindow(WideToUtf8(title).c_str(), x, y, width, height, flags);
    if (!display->window) {
        ReportSdlFailure("window creation failed");
        return nullptr;
    }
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
    if (windowWidth <= 0 || windowHeight <= 0 || canvasW <= 0 || canvasH <= 0)
        return RECT {};
    int64_t w = windowWidth;
    int64_t h = windowHeight;
    // Whichever side limits the scale fills the window; the other is centred between bars.
    if (int64_t(windowWidth) * canvasH <= int64_t(windowHeight) * canvasW)
        h = (int64_t(windowWidth) * canvasH + canvasW / 2) / canvasW;
    else
        w = (int64_t(windowHeight) * canvasW + canvasH / 2) / canvasH;
    int32_t left = int32_t((windowWidth - w) / 2);
    int32_t top = int32_t((windowHeight - h) / 2);
    return RECT { left, top, left + int32_t(w), top + int32_t(h) };
}

POINT IMDisplay::WindowToCanvas(
    int x, int y, int windowWidth, int windowHeight, int canvasW, int canvasH)
{
    RECT box = LetterboxRect(windowWidth, windowHeight, canvasW, canvasH);
    if (IsRectEmpty(box))
        return POINT { x, y };
    int64_t cx = FloorDiv((int64_t(x) - box.left) * canvasW, RectWidth(box));
    int64_t cy = FloorDiv((int64_t(y) - box.top) * canvasH, RectHeight(box));
    return POINT { int32_t(cx), int32_t(cy) };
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
        part = WindowPartOf(*area, box, canvasWidth, canvasHeight);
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
        ScaleInto(surface, out, box, part);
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
