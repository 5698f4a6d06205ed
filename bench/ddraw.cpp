// What one frame costs in DirectDraw: the full-screen copy of the board cache, the flip, and a block.
#include <windows.h>
#include <ddraw.h>

#include "headless/headless.h"
#include "support/direct_draw.h"
#include "support/fresh_start.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

struct Display {
    LPDIRECTDRAW4 dd = nullptr;
    LPDIRECTDRAWSURFACE4 front = nullptr, back = nullptr, picture = nullptr, other = nullptr, block = nullptr;

    Display()
    {
        harness::FreshStart();
        headless::CaptureFrames(false);  // the frame records are the test backend's cost, not ours
        dd = harness::NewDirectDraw4();
        harness::TakeDisplay(dd, "bench", &front, &back);
        picture = Offscreen(640, 480);
        other = Offscreen(640, 480);
        block = Offscreen(16, 16);
        // Two pictures whose every row differs, so that a copy between them is a copy indeed.
        DDSURFACEDESC2 d = {};
        d.dwSize = sizeof(d);
        if (other->Lock(NULL, &d, DDLOCK_WAIT, NULL) == DD_OK) {
            for (int y = 0; y < 480; ++y) static_cast<uint8_t*>(d.lpSurface)[y * d.lPitch] = 1;
            other->Unlock(NULL);
        }
    }
    ~Display()
    {
        dd->Release();
        harness::FreshStart();
    }

    LPDIRECTDRAWSURFACE4 Offscreen(DWORD w, DWORD h)
    {
        DDSURFACEDESC2 d = harness::OffscreenDesc(w, h);
        LPDIRECTDRAWSURFACE4 s = nullptr;
        dd->CreateSurface(&d, &s, NULL);
        return s;
    }
};

// Every row copied: the pictures alternate.
void BM_BltFullScreen(benchmark::State& state)
{
    Display display;
    RECT screen = {0, 0, 640, 480};
    DDBLTFX fx = {};
    fx.dwSize = sizeof(fx);
    bool odd = false;
    for (auto _ : state) {
        HRESULT hr = display.back->Blt(&screen, (odd = !odd) ? display.picture : display.other, &screen, DDBLT_WAIT, &fx);
        benchmark::DoNotOptimize(hr);
    }
    state.SetBytesProcessed(state.iterations() * 640 * 480);
}
BENCHMARK(BM_BltFullScreen);

// The game's case in most frames: the buffer holds the picture already, and no row is copied.
void BM_BltFullScreenSame(benchmark::State& state)
{
    Display display;
    RECT screen = {0, 0, 640, 480};
    DDBLTFX fx = {};
    fx.dwSize = sizeof(fx);
    for (auto _ : state) {
        HRESULT hr = display.back->Blt(&screen, display.picture, &screen, DDBLT_WAIT, &fx);
        benchmark::DoNotOptimize(hr);
    }
}
BENCHMARK(BM_BltFullScreenSame);

void BM_BltBlock(benchmark::State& state)
{
    Display display;
    RECT block = {0, 0, 16, 16};
    DDBLTFX fx = {};
    fx.dwSize = sizeof(fx);
    int cell = 0;
    for (auto _ : state) {
        const LONG x = 200 + 16 * (cell % 10), y = 70 + 16 * (cell / 10 % 16);
        RECT at = {x, y, x + 16, y + 16};
        HRESULT hr = display.back->Blt(&at, display.block, &block, DDBLT_WAIT, &fx);
        benchmark::DoNotOptimize(hr);
        ++cell;
    }
}
BENCHMARK(BM_BltBlock);

void BM_Flip(benchmark::State& state)
{
    Display display;
    for (auto _ : state) {
        HRESULT hr = display.front->Flip(NULL, DDFLIP_WAIT);
        benchmark::DoNotOptimize(hr);
    }
}
BENCHMARK(BM_Flip);

}  // namespace
