// Heap allocations per frame in the steady state: the game started as usual (its sounds too, heard
// as pieces come to rest, and on the headless backend at every turn of a held Space), a few
// hundred frames to settle, then every malloc, calloc and realloc of the process (the game, the
// layer, SDL and what it loads) counted over the frames that follow. Figures, not a verdict.
//   plomek_allocbench_<backend> [frames] [label] [nocapture, headless only]
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "app/winmain.h"
#include "display/display.h"
#include "game/game.h"
#include "game/keyboard.h"
#include "game/sound.h"
#include "render/frame.h"

#ifdef PLOMEK_HEADLESS
#include "headless/headless.h"
#include <cstring>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define PLOMEK_COUNT_ALLOCS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PLOMEK_COUNT_ALLOCS 0
#endif
#endif
#ifndef PLOMEK_COUNT_ALLOCS
#define PLOMEK_COUNT_ALLOCS 1
#endif

namespace {
bool g_counting = false;
unsigned long long g_allocs = 0, g_bytes = 0;
}  // namespace

#if PLOMEK_COUNT_ALLOCS
// glibc's own allocator under its exported names; ours stand in front of it for the whole process.
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void  __libc_free(void*);

extern "C" void* malloc(size_t n)
{
    if (g_counting) ++g_allocs, g_bytes += n;
    return __libc_malloc(n);
}
extern "C" void* calloc(size_t n, size_t size)
{
    if (g_counting) ++g_allocs, g_bytes += n * size;
    return __libc_calloc(n, size);
}
extern "C" void* realloc(void* p, size_t n)
{
    if (g_counting) ++g_allocs, g_bytes += n;
    return __libc_realloc(p, n);
}
extern "C" void free(void* p) { __libc_free(p); }
#endif

static BOOL PumpMessages()
{
    MSG msg;
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT)
            return FALSE;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return TRUE;
}

int main(int argc, char** argv)
{
    const int nFrames = argc > 1 && atoi(argv[1]) > 0 ? atoi(argv[1]) : 1000;
    const char* szLabel = argc > 2 ? argv[2] : "plomek";
    if (!PLOMEK_COUNT_ALLOCS) {
        std::printf("%s: allocations are not counted under the sanitizers\n", szLabel);
        return 0;
    }
#ifdef PLOMEK_HEADLESS
    // The test recorder keeps the last frames by default; "nocapture" leaves the layer alone.
    if (argc > 3 && std::strcmp(argv[3], "nocapture") == 0)
        headless::CaptureFrames(false);
    headless::Script script;
    script.Limits(UINT64_MAX, UINT64_MAX);
    // Space held: the piece turns every few frames, and each turn plays its sound.
    script.AtMs(0).Hold(VK_SPACE);
    headless::SetScript(script);
#endif
    if (InitWindowAndDisplay(GetModuleHandleA(NULL), SW_SHOWDEFAULT) != 0) {
        std::fprintf(stderr, "allocbench: start-up failed\n");
        return 1;
    }
    LoadSounds();
    InitGame();
    // The main loop's pass: the keyboard step, then the frame.
    for (int i = 0; i < 300; i++) {
        if (!PumpMessages() || !PollKeyboard())
            return 1;
        FrameStep();
    }
    g_counting = true;
    for (int i = 0; i < nFrames; i++) {
        if (!PumpMessages() || !PollKeyboard())
            break;
        FrameStep();
    }
    g_counting = false;
    g_pDirectDraw->RestoreDisplayMode();
    ReleaseDisplay();
    std::printf("%s: %llu heap allocations (%llu bytes) in %d frames: %.3f per frame\n", szLabel, g_allocs, g_bytes,
                nFrames, double(g_allocs) / nFrames);
#ifdef PLOMEK_HEADLESS
    std::printf("%s: %zu sounds played since start\n", szLabel, headless::Sounds().size());
#endif
    return 0;
}
