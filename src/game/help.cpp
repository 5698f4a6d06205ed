#include "game/help.h"

#include "game/keyboard.h"
#include "game/pause.h"
#include "game/replay.h"

BOOL g_bHelpShown;

static BOOL s_bHelpPaused;   // the card paused the game, so taking it away plays on

BOOL IsHelpKey(int nKey)
{
    if (nKey != VK_F1 && nKey != 'H')
        return FALSE;
    // A key moved onto an action does that action instead.
    for (int i = 0; i < KEY_COUNT; i++)
        if (g_anKeys[i] == nKey)
            return FALSE;
    return TRUE;
}

BOOL HandleHelpKey(int nKey)
{
    if (g_bHelpShown) {
        BeginStep(STEP_PRESS, PRESS_HELP);
        g_bHelpShown = FALSE;
        // The key only closes the card: held on, it must not go on to move, turn or quit.
        g_nKeyIgnored = nKey;
        if (s_bHelpPaused)
            ResumeGame();
        else
            g_bPauseShown = FALSE;
        return TRUE;
    }
    if (!IsHelpKey(nKey))
        return FALSE;
    BeginStep(STEP_PRESS, PRESS_HELP);
    g_bHelpShown = TRUE;
    s_bHelpPaused = !g_bPaused;
    if (s_bHelpPaused)
        PauseGame();
    else
        g_bPauseShown = FALSE;
    return TRUE;
}
