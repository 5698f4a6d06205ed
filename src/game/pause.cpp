#include "game/pause.h"

#include "display/display.h"
#include "game/game.h"
#include "game/keyboard.h"
#include "game/replay.h"
#include "game/scores.h"
#include "game/sound.h"
#include "render/text.h"

BOOL  g_bPaused;
BOOL  g_bPauseShown;
DWORD g_dwPauseStart;

void PauseGame()
{
    g_bPaused = TRUE;
    g_bPauseShown = FALSE;
    g_dwPauseStart = ReadTicks();
    PlayEffect(SOUND_PAUSE);
}

void ResumeGame()
{
    // Every timer counts from its own tick, so moving the ticks on hides the pause from all of them.
    DWORD dwPaused = ReadTicks() - g_dwPauseStart;
    g_dwLastFall += dwPaused;
    g_dwRightTick += dwPaused;
    g_dwLeftTick += dwPaused;
    g_dwUpTick += dwPaused;
    g_dwTurnTick += dwPaused;
    g_dwFlipWindowStart += dwPaused;
    g_dwSoundNoticeTick += dwPaused;
    g_dwGameStart += dwPaused;
    g_bPaused = FALSE;
    PlayEffect(SOUND_RESUME);
}

BOOL HandlePauseKey(int nKey)
{
    if (nKey == g_anKeys[KEY_PAUSE] || nKey == VK_PAUSE) {
        BeginStep(STEP_PRESS, KEY_PAUSE);
        if (g_bPaused)
            ResumeGame();
        else
            PauseGame();
        return FALSE;
    }
    if (!g_bPaused)
        return FALSE;
    if (nKey == g_anKeys[KEY_QUIT]) {
        QuitGame();
        return TRUE;
    }
    if (nKey == g_anKeys[KEY_NEWGAME]) {
        // The press is a step of its own, so the paused frame before it stays in the replay.
        BeginStep(STEP_PRESS, KEY_NEWGAME);
        StartNewGame();
        ResumeGame();
        StartRecording();
    }
    return FALSE;
}
