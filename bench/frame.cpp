// Whole frames of the game on the headless backend, which presents at once: the cost of FrameStep
// alone, as frames per second, for a board that is cached and for a full board rebuilt each frame.
#include <benchmark/benchmark.h>

#include <windows.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "headless/headless.h"
#include "support/fresh_start.h"

#include "app/winmain.h"
#include "display/display.h"
#include "game/board.h"
#include "game/game.h"
#include "render/frame.h"

namespace {

// The game up on the real pictures, once for the whole program.
void StartGame()
{
    static bool s_bStarted = false;
    if (s_bStarted)
        return;
    s_bStarted = true;
    harness::FreshStart();
    headless::CaptureFrames(false);
    headless::Script s;
    s.Limits(UINT64_MAX, UINT64_MAX);
    headless::SetScript(s);
    // A still clock: no fall step, so every frame draws the same state.
    headless::SetFrameStep(0);
    if (chdir(PLOMEK_DATA_DIR) != 0 ||
        InitWindowAndDisplay(GetModuleHandleA(NULL), SW_SHOWDEFAULT) != DD_OK) {
        std::fprintf(stderr, "bench_frame: the game cannot start in %s\n", PLOMEK_DATA_DIR);
        std::exit(1);
    }
    InitGame();
}

void Playing()
{
    g_bGameOver = FALSE;
    g_bCleared = FALSE;
    g_nScore = 0;
    g_nPieceX = g_nStartX;
    g_nPieceY = g_nStartY;
    g_dwLastFall = headless::Now();
}

void FrameCleanBoard(benchmark::State& state)
{
    StartGame();
    Playing();
    ClearBoard();
    g_bBoardDirty = TRUE;
    FrameStep();
    for (auto _ : state)
        FrameStep();
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(FrameCleanBoard);

void FrameFullBoardRebuilt(benchmark::State& state)
{
    StartGame();
    for (auto _ : state) {
        // Each frame clears the full rows it drew; they are put back, with the score they gave.
        Playing();
        for (int c = 0; c < 10; c++)
            for (int r = 0; r < 16; r++)
                g_Board[c][r] = 1;
        g_bBoardDirty = TRUE;
        FrameStep();
    }
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(FrameFullBoardRebuilt);

}  // namespace
