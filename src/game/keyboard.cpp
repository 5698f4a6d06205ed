#include "game/keyboard.h"

#include <limits.h>

#include "display/display.h"
#include "game/game.h"
#include "game/scores.h"
#include "game/settings.h"
#include "game/shapes.h"
#include "game/sound.h"

BOOL  g_bRightArmed;
BOOL  g_bLeftArmed;
BOOL  g_bUpArmed;
BOOL  g_bTurnArmed;
DWORD g_dwRightTick;
DWORD g_dwLeftTick;
DWORD g_dwUpTick;
DWORD g_dwTurnTick;
int   g_anKeys[KEY_COUNT] = {'J', 'K', 'R', VK_RIGHT, VK_LEFT, VK_UP, VK_SPACE, 'A', VK_ESCAPE, 'P', 'M'};
int   g_nKeyIgnored;

static BOOL IsHeld(const BYTE* pKeys, int vk)
{
    // The low bit is the toggle state; only the upper bits mean the key is down.
    return pKeys[vk] >= 16;
}

// The first call that sees a key only arms it; it acts once more than nDelay has passed.
static BOOL PassGate(BOOL& bArmed, DWORD& dwTick, int nDelay)
{
    if (!bArmed) {
        bArmed = TRUE;
        dwTick = GetTickCount();
        return FALSE;
    }
    if (GetTickCount() - dwTick > (DWORD)nDelay) {
        bArmed = FALSE;
        return TRUE;
    }
    return FALSE;
}

static void MovePiece(int dx)
{
    if (PieceFits(g_nPieceX + dx, g_nPieceY, g_nPieceType, g_nPieceRot)) {
        g_nPieceX += dx;
        PlayEffect(SOUND_MOVE);
    }
}

BOOL PollKeyboard()
{
    BYTE abKeys[256];
    // A failed read counts as no key held.
    if (!GetKeyboardState(abKeys))
        for (int i = 0; i < 256; i++)
            abKeys[i] = 0;
    if (g_nKeyIgnored > 0 && g_nKeyIgnored < 256) {
        if (IsHeld(abKeys, g_nKeyIgnored))
            abKeys[g_nKeyIgnored] = 0;
        else
            g_nKeyIgnored = 0;
    }

    if (IsHeld(abKeys, g_anKeys[KEY_SLOWER])) {
        // Held long enough, the slower key would overflow the delays; they stop at the largest int.
        if (g_nMoveDelay < INT_MAX)
            g_nMoveDelay++;
        if (g_nTurnDelay < INT_MAX)
            g_nTurnDelay++;
    }
    if (IsHeld(abKeys, g_anKeys[KEY_FASTER]) && g_nMoveDelay > 1 && g_nTurnDelay > 1) {
        g_nMoveDelay--;
        g_nTurnDelay--;
    }
    if (IsHeld(abKeys, g_anKeys[KEY_NEWGAME])) {
        RecordScore();
        RestoreSurfaces();
        RestartGame();
        StartScoreEntry();
    }

    if (IsHeld(abKeys, g_anKeys[KEY_RIGHT]) || IsHeld(abKeys, VK_NUMPAD6)) {
        if (PassGate(g_bRightArmed, g_dwRightTick, g_nMoveDelay))
            MovePiece(16);
    } else if (IsHeld(abKeys, g_anKeys[KEY_LEFT]) || IsHeld(abKeys, VK_NUMPAD4)) {
        if (PassGate(g_bLeftArmed, g_dwLeftTick, g_nMoveDelay))
            MovePiece(-16);
    }

    if (IsHeld(abKeys, g_anKeys[KEY_UP]) || IsHeld(abKeys, VK_NUMPAD8)) {
        if (PassGate(g_bUpArmed, g_dwUpTick, g_nMoveDelay) &&
            PieceFits(g_nPieceX, g_nPieceY - 16, g_nPieceType, g_nPieceRot)) {
            g_nPieceY -= 16;
            AddScore(200000);
            PlayEffect(SOUND_PUSH);
        }
    }

    if (IsHeld(abKeys, g_anKeys[KEY_TURN]) || IsHeld(abKeys, g_anKeys[KEY_TURNBACK])) {
        if (PassGate(g_bTurnArmed, g_dwTurnTick, g_nTurnDelay)) {
            int nRot = IsHeld(abKeys, g_anKeys[KEY_TURNBACK]) ? (g_nPieceRot + 3) % 4 : (g_nPieceRot + 1) % 4;
            if (PieceFits(g_nPieceX, g_nPieceY, g_nPieceType, nRot)) {
                g_nPieceRot = nRot;
                PlayEffect(SOUND_TURN);
            }
        }
    }

    if (IsHeld(abKeys, g_anKeys[KEY_QUIT])) {
        QuitGame();
        return FALSE;
    }
    return TRUE;
}

void QuitGame()
{
    RecordScore();
    SaveSettings();
    g_pDirectDraw->RestoreDisplayMode();
    ReleaseDisplay();
}
