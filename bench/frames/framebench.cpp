// Frames of the real game, as fast as the platform lets them run: the game's own start-up, then
// FrameStep in a loop. Built from the same sources for our layer and for Windows, so the two can
// be set side by side. Prints frames per second and processor time per frame.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include "app/winmain.h"
#include "display/display.h"
#include "game/game.h"
#include "render/frame.h"

static double Seconds(const FILETIME& ft)
{
    return (double)(((unsigned long long)ft.dwHighDateTime << 32) | ft.dwLowDateTime) / 1e7;
}

static double ProcessSeconds()
{
    FILETIME ftCreation, ftExit, ftKernel, ftUser;
    if (!GetProcessTimes(GetCurrentProcess(), &ftCreation, &ftExit, &ftKernel, &ftUser))
        return 0;
    return Seconds(ftKernel) + Seconds(ftUser);
}

int main(int argc, char** argv)
{
    int nFrames = argc > 1 ? atoi(argv[1]) : 5000;
    const char* szLabel = argc > 2 ? argv[2] : "plomek";
    if (nFrames <= 0)
        nFrames = 5000;

    if (InitWindowAndDisplay(GetModuleHandleA(NULL), SW_SHOWDEFAULT) != 0) {
        fprintf(stderr, "framebench: start-up failed\n");
        return 1;
    }
    InitGame();

    LARGE_INTEGER liFreq, liStart, liEnd;
    QueryPerformanceFrequency(&liFreq);
    double dCpuStart = ProcessSeconds();
    QueryPerformanceCounter(&liStart);

    MSG msg;
    for (int i = 0; i < nFrames; i++) {
        // Messages are taken as the game's loop would, but frames run whatever the activation.
        while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                fprintf(stderr, "framebench: the window went away after %d frames\n", i);
                return 1;
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        FrameStep();
    }

    QueryPerformanceCounter(&liEnd);
    double dCpu = ProcessSeconds() - dCpuStart;
    double dWall = (double)(liEnd.QuadPart - liStart.QuadPart) / (double)liFreq.QuadPart;
    // Give the display back as Esc does, so the platform is left as it was found.
    g_pDirectDraw->RestoreDisplayMode();
    ReleaseDisplay();

    printf("%s: %d frames in %.3f s: %.1f frames/s, %.1f us processor time per frame\n", szLabel, nFrames,
           dWall, nFrames / dWall, dCpu * 1e6 / nFrames);
    fflush(stdout);
    return 0;
}
