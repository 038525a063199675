// The floor of start-up: the least an SDL program does to show the game's window. It opens
// the window the game opens under a window manager (800 x 600, centred, desktop full
// screen), fills the window surface black once, shows it, and reports the time to that first frame on stderr
// exactly as the game does with TIRLAN_TRACE_FIRST_FRAME: "first frame <ms> ms", counted
// from TIRLAN_TRACE_FIRST_FRAME_SINCE (milliseconds of CLOCK_BOOTTIME) when that is set,
// else from the process's start. It then waits, handling events, until it is closed or
// killed, or 10 s have passed.

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <time.h>
#include <unistd.h>

namespace {

double BootClockMs()
{
    timespec now {};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

double ProcessStartMs()
{
    if (const char* since = std::getenv("TIRLAN_TRACE_FIRST_FRAME_SINCE"))
        return std::strtod(since, nullptr);
    std::ifstream file("/proc/self/stat");
    std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::istringstream fields(stat.substr(stat.rfind(')') + 1));
    std::string field;
    for (int i = 3; i <= 22; ++i)
        fields >> field;
    return std::strtod(field.c_str(), nullptr) * 1000.0 / double(::sysconf(_SC_CLK_TCK));
}

} // namespace

int main(int, char**)
{
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 800, 600,
        SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
    if (!surface) {
        std::fprintf(stderr, "window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    SDL_UpdateWindowSurface(window);
    if (std::getenv("TIRLAN_TRACE_FIRST_FRAME"))
        std::fprintf(stderr, "first frame %ld ms\n", std::lround(BootClockMs() - ProcessStartMs()));
    const Uint32 end = SDL_GetTicks() + 10000;
    for (bool running = true; running && SDL_GetTicks() < end;) {
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, 100) && event.type == SDL_QUIT)
            running = false;
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
