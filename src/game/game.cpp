#include "game/game.h"

#include <stdlib.h>
#include <time.h>

#include "display/display.h"
#include "game/board.h"
#include "game/keyboard.h"
#include "game/pause.h"
#include "game/replay.h"
#include "game/shapes.h"
#include "game/sound.h"
#include "render/frame.h"
#include "render/text.h"

int   g_nStartX = 264;
int   g_nStartY = 278;
int   g_nPieceX;
int   g_nPieceY;
int   g_nPieceType;
int   g_nPieceRot;
int   g_nNextType = -1;
int   g_nNextRot = -1;
int   g_nFallInterval = 800;
int   g_nFallCount;
DWORD g_dwLastFall;
DWORD g_dwRandom;
DWORD g_dwLastSpawn;
int   g_nScore;
BOOL  g_bGameOver;
BOOL  g_bCleared;
BOOL  g_bBoardDirty = TRUE;
int   g_nRowsCleared;
int   g_nPiecesPlaced;
DWORD g_dwGameStart;
DWORD g_dwGameLength;
int   g_nMoveDelay = 70;
int   g_nTurnDelay = 70;

static DWORD DrawRandom()
{
    // The offset is 15 bits wide wherever rand() is wider.
    return (DWORD)(rand() % 32768);
}

void ChoosePiece(DWORD dwTick, int* pnType, int* pnRot)
{
    DWORD k = (dwTick - g_dwRandom) % 28;
    *pnType = (int)(k / 4) + 1;
    *pnRot = (int)(k % 4);
}

void SpawnPiece()
{
    if (g_nNextType == -1)
        ChoosePiece(g_dwLastSpawn, &g_nNextType, &g_nNextRot);

    g_nPieceType = g_nNextType;
    g_nPieceRot = g_nNextRot;
    g_nPieceX = g_nStartX;
    g_nPieceY = g_nStartY;

    g_dwLastSpawn = ReadTicks();
    ChoosePiece(g_dwLastSpawn, &g_nNextType, &g_nNextRot);

    // The piece stays where it entered even when it overlaps; the game just ends.
    if (!PieceFits(g_nPieceX, g_nPieceY, g_nPieceType, g_nPieceRot)) {
        if (!g_bGameOver && !g_bCleared)
            g_dwGameLength = g_dwLastSpawn - g_dwGameStart;
        if (!g_bGameOver)
            PlayEffect(SOUND_GAMEOVER);
        g_bGameOver = TRUE;
    }
}

void InitGame()
{
    ClearBoard();

    srand((unsigned)time(NULL));
    g_dwRandom = DrawRandom();

    g_rcScreen = {0, 0, 640, 480};
    g_rcWell = {200, 70, 360, 326};
    g_rcBlock = {0, 0, 16, 16};

    SpawnPiece();
    g_dwLastFall = ReadTicks();
    g_dwGameStart = g_dwLastFall;
}

void RestartGame()
{
    g_bGameOver = FALSE;
    g_bBoardDirty = TRUE;
    g_bCleared = FALSE;

    g_bRightArmed = FALSE;
    g_bLeftArmed = FALSE;
    g_bUpArmed = FALSE;
    g_bTurnArmed = FALSE;

    // Zero start closes the next frame-rate window at once, so it shows 0.
    g_nFlipCount = 0;
    g_nFlipsShown = 0;
    g_dwFlipWindowStart = 0;

    g_dwRandom = DrawRandom();

    g_nFallInterval = 800;
    g_nFallCount = 0;
    g_nScore = 0;
    g_nRowsCleared = 0;
    g_nPiecesPlaced = 0;

    ClearBoard();

    // The piece in the preview opens the new game; the fall timer runs on.
    SpawnPiece();
    g_dwGameStart = g_dwLastSpawn;
}

void AdvanceGame()
{
    DWORD dwNow = ReadTicks();
    if (dwNow - g_dwLastFall > (DWORD)g_nFallInterval) {
        g_nFallCount++;
        if (g_nFallCount > 50) {
            g_nFallCount = 0;
            if (g_nFallInterval > 100)
                g_nFallInterval -= 50;
        }

        // A late frame makes one step and counts the next interval from here.
        g_dwLastFall = ReadTicks();

        if (PieceFits(g_nPieceX, g_nPieceY - 16, g_nPieceType, g_nPieceRot)) {
            g_nPieceY -= 16;
        } else {
            StampPiece(g_nPieceX, g_nPieceY, g_nPieceType, g_nPieceRot);
            if (!g_bGameOver && !g_bCleared)
                g_nPiecesPlaced++;
            PlayEffect(SOUND_REST);
            SpawnPiece();
        }
    }

    if (g_nScore > 100000000) {
        if (!g_bCleared && !g_bGameOver)
            g_dwGameLength = dwNow - g_dwGameStart;
        if (!g_bCleared)
            PlayEffect(SOUND_WIN);
        g_bCleared = TRUE;
    }
}

void AddScore(int nPoints)
{
    // Pushes go on scoring after the game is won; the score stops at the largest int.
    long long nSum = (long long)g_nScore + nPoints;
    if (nSum > 2147483647LL)
        nSum = 2147483647LL;
    if (nSum < -2147483647LL - 1)
        nSum = -2147483647LL - 1;
    g_nScore = (int)nSum;
}

DWORD GameLength()
{
    if (g_bGameOver || g_bCleared)
        return g_dwGameLength;
    // A pause in progress has not yet been taken out of the start.
    return (g_bPaused ? g_dwPauseStart : ReadTicks()) - g_dwGameStart;
}
