// What a frame costs the layer on its way out: the palette expansion the SDL backend does for every
// presented frame, and a look at an empty message queue, which the main loop makes once per frame.
#include <windows.h>

#include "core/expand.h"
#include "headless/headless.h"
#include "support/fresh_start.h"

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

namespace {

void BM_ExpandFrame(benchmark::State& state)
{
    std::array<PALETTEENTRY, 256> palette{};
    for (int i = 0; i < 256; ++i) palette[i] = {BYTE(i), BYTE(255 - i), BYTE(i ^ 0x55), 0};
    std::vector<uint8_t> pixels(640 * 480);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7);
    std::vector<uint32_t> out(640 * 480);
    for (auto _ : state) {
        const plat::Palette32 p32 = plat::ExpandPalette(palette);
        plat::ExpandPixels(pixels, 640, 640, 480, p32, out, 640);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 640 * 480);
}
BENCHMARK(BM_ExpandFrame);

void BM_PeekEmptyQueue(benchmark::State& state)
{
    harness::FreshStart();
    MSG msg;
    for (auto _ : state) benchmark::DoNotOptimize(PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE));
}
BENCHMARK(BM_PeekEmptyQueue);

}  // namespace
