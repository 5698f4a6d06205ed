// The game's loop on a display that fails for good, timed: a Flip that always fails, a primary that
// cannot be restored, and, for comparison, a display that works. Prints frames per second and the
// share of one core the loop takes; a failing display should cost no more than a working one.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <string>

#include "app/winmain.h"
#include "core/testing/testing.h"
#include "display/display.h"
#include "game/game.h"
#include "render/frame.h"

namespace {

double ProcessSeconds()
{
    FILETIME ftCreation, ftExit, ftKernel, ftUser;
    if (!GetProcessTimes(GetCurrentProcess(), &ftCreation, &ftExit, &ftKernel, &ftUser))
        return 0;
    auto seconds = [](const FILETIME& ft) {
        return double((uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime) / 1e7;
    };
    return seconds(ftKernel) + seconds(ftUser);
}

// Runs frames for `seconds` of wall time as the main loop runs them while active.
void Measure(const char* label, double seconds)
{
    MSG msg;
    int frames = 0;
    const double cpu0 = ProcessSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    double wall = 0;
    while (wall < seconds) {
        while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        FrameStep();
        ++frames;
        wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    const double cpu = ProcessSeconds() - cpu0;
    printf("%-26s %8.1f frames/s, %5.1f %% of a core\n", label, frames / wall, 100 * cpu / wall);
    fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? atof(argv[1]) : 3.0;
    if (InitWindowAndDisplay(GetModuleHandleA(NULL), SW_SHOWDEFAULT) != 0) {
        fprintf(stderr, "failbench: start-up failed\n");
        return 1;
    }
    InitGame();

    Measure("display working", seconds);

    plat::ArmFault({"Flip", "primary", DDERR_GENERIC});
    Measure("Flip failing for good", seconds);
    plat::ClearFaults();

    plat::LoseSurfaces();
    plat::ArmFault({"Restore", "primary", DDERR_WRONGMODE});
    Measure("primary Restore failing", seconds);
    plat::ClearFaults();

    g_pDirectDraw->RestoreDisplayMode();
    ReleaseDisplay();
    return 0;
}
