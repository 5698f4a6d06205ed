// The replay reader on any bytes: it must refuse what is not a whole replay with a reason, and a
// replay it accepts must play through the game (unseen, silent) without a fault or a hang.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "game/game.h"
#include "game/replay.h"
#include "render/frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool s_bReady = false;
    if (!s_bReady) {
        InitGame();
        g_bReplayShown = FALSE;
        s_bReady = true;
    }
    char why[160] = "";
    if (!LoadReplay(data, static_cast<DWORD>(size), why, sizeof(why))) {
        if (why[0] == '\0') __builtin_trap();  // a refusal always says why
        return 0;
    }
    StartPlayback();
    // Enough steps for any input of the sizes fuzzed; a longer one is not played to its end.
    for (int i = 0; i < 200000 && PlayStep() != STEP_END; i++) {
    }
    return 0;
}
