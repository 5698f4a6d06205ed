#include "game/keyboard.h"

#include <limits.h>

#include "display/display.h"
#include "game/game.h"
#include "game/replay.h"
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

// The actions whose keys are held, one bit each (1 << KEY_x); the keypad's arrows count as theirs.
static DWORD HeldActions(const BYTE* pKeys)
{
    DWORD dwHeld = 0;
    for (int i = 0; i < KEY_COUNT; i++)
        if (IsHeld(pKeys, g_anKeys[i]))
            dwHeld |= 1u << i;
    if (IsHeld(pKeys, VK_NUMPAD6))
        dwHeld |= 1u << KEY_RIGHT;
    if (IsHeld(pKeys, VK_NUMPAD4))
        dwHeld |= 1u << KEY_LEFT;
    if (IsHeld(pKeys, VK_NUMPAD8))
        dwHeld |= 1u << KEY_UP;
    return dwHeld;
}

static BOOL Held(DWORD dwHeld, int nAction)
{
    return (dwHeld & (1u << nAction)) != 0;
}

// The first call that sees a key only arms it; it acts once more than nDelay has passed.
static BOOL PassGate(BOOL& bArmed, DWORD& dwTick, int nDelay)
{
    if (!bArmed) {
        bArmed = TRUE;
        dwTick = ReadTicks();
        return FALSE;
    }
    if (ReadTicks() - dwTick > (DWORD)nDelay) {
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
    DWORD dwHeld;
    if (g_bPlayingBack) {
        dwHeld = PlayedHeldKeys();
    } else {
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
        dwHeld = RecordHeldKeys(HeldActions(abKeys));
    }

    if (Held(dwHeld, KEY_SLOWER)) {
        // Held long enough, the slower key would overflow the delays; they stop at the largest int.
        if (g_nMoveDelay < INT_MAX)
            g_nMoveDelay++;
        if (g_nTurnDelay < INT_MAX)
            g_nTurnDelay++;
    }
    if (Held(dwHeld, KEY_FASTER) && g_nMoveDelay > 1 && g_nTurnDelay > 1) {
        g_nMoveDelay--;
        g_nTurnDelay--;
    }
    if (Held(dwHeld, KEY_NEWGAME)) {
        StartNewGame();
        StartRecording();
    }

    if (Held(dwHeld, KEY_RIGHT)) {
        if (PassGate(g_bRightArmed, g_dwRightTick, g_nMoveDelay))
            MovePiece(16);
    } else if (Held(dwHeld, KEY_LEFT)) {
        if (PassGate(g_bLeftArmed, g_dwLeftTick, g_nMoveDelay))
            MovePiece(-16);
    }

    if (Held(dwHeld, KEY_UP)) {
        if (PassGate(g_bUpArmed, g_dwUpTick, g_nMoveDelay) &&
            PieceFits(g_nPieceX, g_nPieceY - 16, g_nPieceType, g_nPieceRot)) {
            g_nPieceY -= 16;
            AddScore(200000);
            PlayEffect(SOUND_PUSH);
        }
    }

    if (Held(dwHeld, KEY_TURN) || Held(dwHeld, KEY_TURNBACK)) {
        if (PassGate(g_bTurnArmed, g_dwTurnTick, g_nTurnDelay)) {
            int nRot = Held(dwHeld, KEY_TURNBACK) ? (g_nPieceRot + 3) % 4 : (g_nPieceRot + 1) % 4;
            if (PieceFits(g_nPieceX, g_nPieceY, g_nPieceType, nRot)) {
                g_nPieceRot = nRot;
                PlayEffect(SOUND_TURN);
            }
        }
    }

    if (Held(dwHeld, KEY_QUIT)) {
        QuitGame();
        return FALSE;
    }
    return TRUE;
}

void StartNewGame()
{
    EndRecording(END_NEWGAME);
    RecordScore();
    KeepReplay();
    RestoreSurfaces();
    RestartGame();
    StartScoreEntry();
}

void QuitGame()
{
    // A replay's Esc ends the replay, not the program.
    if (g_bPlayingBack)
        return;
    CloseGame(END_QUIT);
}

void CloseGame(int nEnd)
{
    EndRecording(nEnd);
    RecordScore();
    KeepReplay();
    SaveSettings();
    g_pDirectDraw->RestoreDisplayMode();
    ReleaseDisplay();
}
