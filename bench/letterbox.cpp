// The letterbox scaler: the 800 x 600 canvas scaled into 1440 x 1080 (full screen on a
// 1920 x 1080 display, as every full present of the software renderer does), the SSE2
// scaler against the plain one.

#include "platform/Letterbox.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

constexpr int kCanvasWidth = 800;
constexpr int kCanvasHeight = 600;
constexpr int kWindowWidth = 1920;
constexpr int kWindowHeight = 1080;

struct Frame {
    Frame() : canvas(size_t(kCanvasWidth) * kCanvasHeight), window(size_t(kWindowWidth) * kWindowHeight)
    {
        std::mt19937 random(1);
        for (uint32_t& p : canvas)
            p = random();
        box = LetterboxBox(kWindowWidth, kWindowHeight, kCanvasWidth, kCanvasHeight);
    }
    PixelRows Canvas() const
    {
        return PixelRows { reinterpret_cast<const uint8_t*>(canvas.data()), kCanvasWidth * 4, kCanvasWidth, kCanvasHeight };
    }
    uint8_t* Window() { return reinterpret_cast<uint8_t*>(window.data()); }
    std::vector<uint32_t> canvas;
    std::vector<uint32_t> window;
    RECT box {};
};

template <void (*Scale)(const PixelRows&, uint8_t*, int, const RECT&, const RECT&)>
void Run(benchmark::State& state)
{
    Frame frame;
    for (auto _ : state) {
        Scale(frame.Canvas(), frame.Window(), kWindowWidth * 4, frame.box, frame.box);
        benchmark::DoNotOptimize(frame.window.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * RectWidth(frame.box) * RectHeight(frame.box));
}

void BM_LetterboxPlain(benchmark::State& state) { Run<ScaleIntoLetterboxPlain>(state); }
BENCHMARK(BM_LetterboxPlain);

void BM_LetterboxSse2(benchmark::State& state) { Run<ScaleIntoLetterbox>(state); }
BENCHMARK(BM_LetterboxSse2);

}

BENCHMARK_MAIN();
