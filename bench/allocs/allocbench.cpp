// Heap allocations per frame: the game started as usual (and recorded as a replay, as every game
// is), a few hundred frames to settle, then
// every malloc, calloc and realloc of the process (the game, the layer, SDL and what it loads)
// counted over the frames that follow. "idle" leaves the keys alone; "play" (the default) plays:
// keys go down and up through the backend's own input as a player's would (SDL's event queue, the
// headless script), so pieces move, turn, rise, settle and rows go, with their sounds (counted on
// the headless backend). Frames in
// which R is held are counted apart: a new game reloads the pictures from their files at every
// such frame, as the game has it, and a picture loaded is memory allocated. Figures, not a verdict.
//   plomek_allocbench_<backend> [frames] [label] [play|idle] [nocapture, headless only]
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "app/winmain.h"
#include "display/display.h"
#include "game/game.h"
#include "game/keyboard.h"
#include "game/replay.h"
#include "game/sound.h"
#include "render/frame.h"

#include <cstring>

#include "core/backend.h"

#ifdef PLOMEK_HEADLESS
#include "headless/headless.h"
#else
#include <SDL.h>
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
// Allocations on threads other than the game's (SDL's sound device, its hot-plug watch) are
// counted apart: they come at their own pace, not per frame.
thread_local bool t_gameThread = false;
unsigned long long g_otherAllocs = 0;

void Count(size_t n)
{
    if (!g_counting) return;
    if (!t_gameThread) {
        __atomic_add_fetch(&g_otherAllocs, 1, __ATOMIC_RELAXED);
        return;
    }
    ++g_allocs;
    g_bytes += n;
}
}  // namespace

#if PLOMEK_COUNT_ALLOCS
// glibc's own allocator under its exported names; ours stand in front of it for the whole process.
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void  __libc_free(void*);

extern "C" void* malloc(size_t n)
{
    Count(n);
    return __libc_malloc(n);
}
extern "C" void* calloc(size_t n, size_t size)
{
    Count(n * size);
    return __libc_calloc(n, size);
}
extern "C" void* realloc(void* p, size_t n)
{
    Count(n);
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

// What the player does at frame `i` of the count: a key of the game goes down every 20 frames and
// comes up 12 frames later; now and then R starts a new game, so an ended game does not end the play.
struct Press {
    int vk;
    bool down;
};

static bool PlayAt(int i, Press& press)
{
    static const int s_aKeys[] = {VK_LEFT, VK_UP, VK_SPACE, VK_RIGHT, VK_UP, 'A', VK_LEFT, VK_UP, VK_RIGHT};
    const int nKeys = sizeof(s_aKeys) / sizeof(s_aKeys[0]);
    const int nStep = i / 20;
    const int nKey = nStep % 50 == 49 ? 'R' : s_aKeys[nStep % nKeys];
    if (i % 20 == 0) {
        press = {nKey, true};
        return true;
    }
    if (i % 20 == 12) {
        press = {nKey, false};
        return true;
    }
    return false;
}

#ifndef PLOMEK_HEADLESS
static SDL_Scancode ScancodeOf(int vk)
{
    switch (vk) {
    case VK_LEFT: return SDL_SCANCODE_LEFT;
    case VK_RIGHT: return SDL_SCANCODE_RIGHT;
    case VK_UP: return SDL_SCANCODE_UP;
    case VK_SPACE: return SDL_SCANCODE_SPACE;
    default: return static_cast<SDL_Scancode>(SDL_SCANCODE_A + (vk - 'A'));
    }
}
#endif

int main(int argc, char** argv)
{
    const int nFrames = argc > 1 && atoi(argv[1]) > 0 ? atoi(argv[1]) : 1000;
    const char* szLabel = argc > 2 ? argv[2] : "plomek";
    const bool bPlay = !(argc > 3 && std::strcmp(argv[3], "idle") == 0);
    t_gameThread = true;
    if (!PLOMEK_COUNT_ALLOCS) {
        std::printf("%s: allocations are not counted under the sanitizers\n", szLabel);
        return 0;
    }
    const int nSettle = 300;
#ifdef PLOMEK_HEADLESS
    // The test recorder keeps the last frames by default; "nocapture" leaves the layer alone.
    if (argc > 4 && std::strcmp(argv[4], "nocapture") == 0)
        headless::CaptureFrames(false);
    headless::Script script;
    script.Limits(UINT64_MAX, UINT64_MAX);
    Press press{};
    for (int i = 0; bPlay && i < nSettle + nFrames; i++)
        if (PlayAt(i, press))
            press.down ? script.AtFrame(i).Hold(press.vk) : script.AtFrame(i).Release(press.vk);
    headless::SetScript(script);
#endif
    if (InitWindowAndDisplay(GetModuleHandleA(NULL), SW_SHOWDEFAULT) != 0) {
        std::fprintf(stderr, "allocbench: start-up failed\n");
        return 1;
    }
    LoadSounds();
    InitGame();
    StartRecording();
    int nShown = 0, nRestarts = 0;
    unsigned long long nRestartAllocs = 0, nRestartBytes = 0;
    bool bRestarting = false;
    for (int i = 0; i < nSettle + nFrames; i++) {
        if (i == nSettle)
            g_counting = true;
        Press press{};
        if (bPlay && PlayAt(i, press) && press.vk == 'R')
            bRestarting = press.down;
#ifndef PLOMEK_HEADLESS
        if (bPlay && PlayAt(i, press)) {
            SDL_Event e{};
            e.type = press.down ? SDL_KEYDOWN : SDL_KEYUP;
            e.key.state = press.down ? SDL_PRESSED : SDL_RELEASED;
            e.key.keysym.scancode = ScancodeOf(press.vk);
            SDL_PushEvent(&e);
        }
#endif
        const unsigned long long nBefore = g_allocs, nBytesBefore = g_bytes;
        if (!PumpMessages())
            break;
        // As the main loop: the step recorded, the keys, then the frame.
        BeginStep(STEP_FRAME, 0);
        if (!PollKeyboard())
            break;
        FrameStep();
        if (!g_counting)
            continue;
        if (bRestarting) {
            nRestarts++;
            nRestartAllocs += g_allocs - nBefore;
            nRestartBytes += g_bytes - nBytesBefore;
        } else {
            nShown++;
        }
    }
    g_counting = false;
    g_pDirectDraw->RestoreDisplayMode();
    ReleaseDisplay();
    const unsigned long long nAllocs = g_allocs - nRestartAllocs;
    std::printf("%s, %s: %llu heap allocations (%llu bytes) in %d frames: %.3f per frame", szLabel,
                bPlay ? "playing" : "idle", nAllocs, g_bytes - nRestartBytes, nShown,
                nShown ? double(nAllocs) / nShown : 0.0);
    if (nRestarts)
        std::printf("; %llu (%llu bytes) in %d frames with R held, reloading the pictures", nRestartAllocs,
                    nRestartBytes, nRestarts);
    if (g_otherAllocs)
        std::printf("; %llu on SDL's own threads", g_otherAllocs);
    std::printf("\n");
#ifdef PLOMEK_HEADLESS
    std::printf("%s: %zu sounds played since start\n", szLabel, headless::Sounds().size());
#endif
    // The orderly end the program's own main() makes: the backend lets go of its display, sound and library.
    plat::backend::Shutdown();
    return 0;
}
