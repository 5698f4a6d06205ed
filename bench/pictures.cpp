// What the pictures cost at start-up: the palette from back.bmp and the four picture surfaces,
// read from the real art; and finding the pixel value of a colour, as the colour keys do.
#include <windows.h>
#include <ddraw.h>

#include "headless/headless.h"
#include "support/fresh_start.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include "app/winmain.h"
#include "display/bitmap.h"
#include "display/display.h"

namespace {

// BM_LoadBitmap takes its argument as an index here, and BM_StartupPictures loads all four, so a
// change in length must reach its array, its loop and the DenseRange below.
const char* const kPictures[] = {"back.bmp", "clear.bmp", "block.bmp", "gameover.bmp"};

// The game's own start-up, once per process, in the folder of the real pictures.
bool DisplayReady()
{
    // The static keeps the first result, failure included: later benchmarks neither start the game
    // again nor retry. Each must call this before it uses g_pDirectDraw or the back buffer.
    static const bool ready = [] {
        harness::FreshStart();
        headless::CaptureFrames(false);
        // The pictures are opened by bare file name, so the folder has to change before start-up,
        // and it stays changed for the loads in the benchmarks.
        if (chdir(PLOMEK_DATA_DIR) != 0)
            return false;
        return InitWindowAndDisplay(GetModuleHandleA(NULL), SW_SHOWDEFAULT) == DD_OK;
    }();
    return ready;
}

void BM_StartupPictures(benchmark::State& state)
{
    if (!DisplayReady()) {
        state.SkipWithError("start-up on the real pictures failed");
        return;
    }
    for (auto _ : state) {
        IDirectDrawPalette* ppal = DDPaletteFromBitmap(g_pDirectDraw, "back.bmp");
        IDirectDrawSurface4* apdds[4];
        for (int i = 0; i < 4; i++)
            apdds[i] = DDLoadBitmap(g_pDirectDraw, kPictures[i], 0, 0);
        benchmark::DoNotOptimize(apdds);
        // Releasing is inside the timed loop, so that surfaces do not add up over the passes; a
        // load that gave null is passed over.
        for (IDirectDrawSurface4* pdds : apdds)
            if (pdds)
                pdds->Release();
        if (ppal)
            ppal->Release();
    }
}
BENCHMARK(BM_StartupPictures)->Unit(benchmark::kMillisecond);

void BM_PaletteFromBitmap(benchmark::State& state)
{
    if (!DisplayReady()) {
        state.SkipWithError("start-up on the real pictures failed");
        return;
    }
    for (auto _ : state) {
        IDirectDrawPalette* ppal = DDPaletteFromBitmap(g_pDirectDraw, "back.bmp");
        benchmark::DoNotOptimize(ppal);
        if (ppal)
            ppal->Release();
    }
}
BENCHMARK(BM_PaletteFromBitmap)->Unit(benchmark::kMicrosecond);

void BM_LoadBitmap(benchmark::State& state)
{
    if (!DisplayReady()) {
        state.SkipWithError("start-up on the real pictures failed");
        return;
    }
    // The range registered below runs 0 to 3, one result for each picture; argument 2, for
    // example, times block.bmp.
    const char* name = kPictures[state.range(0)];
    state.SetLabel(name);
    for (auto _ : state) {
        IDirectDrawSurface4* pdds = DDLoadBitmap(g_pDirectDraw, name, 0, 0);
        benchmark::DoNotOptimize(pdds);
        if (pdds)
            pdds->Release();
    }
}
BENCHMARK(BM_LoadBitmap)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_PixelValueOf(benchmark::State& state)
{
    if (!DisplayReady()) {
        state.SkipWithError("start-up on the real pictures failed");
        return;
    }
    // Argument 1 looks up a real colour; argument 0 passes CLR_INVALID, which names none, so the
    // two results show what the colour adds to the call.
    const COLORREF rgb = state.range(0) ? RGB(255, 0, 0) : CLR_INVALID;
    state.SetLabel(state.range(0) ? "pure red" : "read only");
    for (auto _ : state)
        benchmark::DoNotOptimize(DDPixelValueOf(g_pDDSBackBuffer, rgb));
}
BENCHMARK(BM_PixelValueOf)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
