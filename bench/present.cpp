// What a frame costs the layer on its way out: finding the rows that changed, expanding them through
// the palette and scaling them for the display, and a look at an empty message queue, which the
// main loop makes once per frame.
#include <windows.h>

#include "core/graphics/damage.h"
#include "core/graphics/pixels.h"
#include "headless/headless.h"
#include "support/fresh_start.h"

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

namespace {

constexpr int kW = 640;
constexpr int kH = 480;

std::array<PALETTEENTRY, 256> Palette()
{
    std::array<PALETTEENTRY, 256> palette{};
    for (int i = 0; i < 256; ++i) palette[i] = {BYTE(i), BYTE(255 - i), BYTE(i ^ 0x55), 0};
    return palette;
}

std::vector<uint8_t> Frame()
{
    std::vector<uint8_t> pixels(kW * kH);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7);
    return pixels;
}

void BM_ExpandFrame(benchmark::State& state)
{
    const auto palette = Palette();
    const std::vector<uint8_t> pixels = Frame();
    std::vector<uint32_t> out(kW * kH);
    for (auto _ : state) {
        const plat::Palette32 p32 = plat::ExpandPalette(palette);
        plat::ExpandPixels(pixels, kW, kW, kH, p32, out, kW);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kW * kH);
}
BENCHMARK(BM_ExpandFrame);

// The whole frame, or a band of 16 rows (one line of text, as the frame-rate number changes),
// expanded and scaled into a surface of the display's size.
void BM_ExpandScaled(benchmark::State& state)
{
    const int scale = static_cast<int>(state.range(0));
    const int rows = static_cast<int>(state.range(1));
    const plat::Palette32 p32 = plat::ExpandPalette(Palette());
    const std::vector<uint8_t> pixels = Frame();
    const int pitch = kW * scale + 64;  // a surface wider than the picture, as with letterbox bars
    std::vector<uint32_t> out(static_cast<size_t>(pitch) * kH * scale);
    const int top = rows == kH ? 0 : 30;
    for (auto _ : state) {
        plat::ExpandScaled(pixels, kW, kW, top, top + rows, p32, scale, out, pitch);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kW * rows);
}
BENCHMARK(BM_ExpandScaled)->ArgNames({"scale", "rows"})->ArgsProduct({{1, 2, 3}, {kH, 16}});

// A flip of a frame identical to the one before (the common case: the whole frame is compared),
// and of one whose changes span a 16-row band.
void BM_ChangedRows(benchmark::State& state)
{
    const bool band = state.range(0) != 0;
    const auto palette = Palette();
    std::vector<uint8_t> a = Frame(), b = a;
    for (int x = 0; x < 64; ++x) b[static_cast<size_t>((30 + x % 16) * kW + x)] ^= 1;
    plat::ForgetPresented();
    plat::ChangedRows(a, kW, kW, kH, palette);
    bool flip = false;
    for (auto _ : state) {
        const auto& frame = band && flip ? b : a;
        flip = !flip;
        benchmark::DoNotOptimize(plat::ChangedRows(frame, kW, kW, kH, palette));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kW * kH);
}
BENCHMARK(BM_ChangedRows)->ArgName("band")->Arg(0)->Arg(1);

void BM_PeekEmptyQueue(benchmark::State& state)
{
    harness::FreshStart();
    MSG msg;
    for (auto _ : state) benchmark::DoNotOptimize(PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE));
}
BENCHMARK(BM_PeekEmptyQueue);

}  // namespace
