#include "render/frame.h"

#include "display/display.h"
#include "game/board.h"
#include "game/game.h"
#include "game/help.h"
#include "game/pause.h"
#include "game/scores.h"
#include "game/rows.h"
#include "game/replay.h"
#include "game/shapes.h"
#include "render/help_card.h"
#include "render/text.h"

RECT g_rcScreen;
RECT g_rcBlock;

void FrameStep()
{
    AdvanceGame();
    // A game that has ended has its score in the table by the time its end picture shows.
    if (g_bCleared || g_bGameOver) {
        RecordScore();
        NoteGameEnded();
    }

    if (!g_bReplayShown) {
        // A replay run ahead unseen: the game moves on as it would, nothing is drawn.
        if (!g_bCleared && !g_bGameOver)
            ClearFullRows();
        return;
    }
    if (g_bCleared) {
        ShowClear();
    } else if (g_bGameOver) {
        ShowGameOver();
    } else {
        DrawPlayfield();
        // After composing, so a completed row is seen for one frame before it goes.
        ClearFullRows();
    }

    if (!g_bCleared)
        DrawScore();
    DrawKeptScores();
    DrawFrameRate();
    DrawSoundNotice();
    if (g_bWatching)
        DrawReplayBanner(FALSE);
    else
        DrawWatchHints();
    FlipScreen();
}

// The picture as it stands, nothing moved on: for a pause, and for a replay watched.
static void DrawStill(BOOL bBanner)
{
    if (g_bCleared)
        ShowClear();
    else if (g_bGameOver)
        ShowGameOver();
    else
        DrawPlayfield();
    if (!g_bCleared)
        DrawScore();
    DrawKeptScores();
    DrawFrameRate();
    DrawSoundNotice();
    if (g_bHelpShown)
        DrawHelpCard();
    else if (bBanner)
        DrawPauseBanner();
}

void DrawPausedFrame()
{
    if (!g_bReplayShown)
        return;
    // The same picture as the last frame: nothing moves on, no rows are cleared.
    DrawStill(TRUE);
    if (g_bWatching)
        DrawReplayBanner(FALSE);
    else
        DrawWatchHints();
    FlipScreen();
}

void DrawStillFrame(BOOL bEnded)
{
    DrawStill(g_bPaused);
    DrawReplayBanner(bEnded);
    FlipScreen();
}

void DrawBlock(int x, int y)
{
    RECT rcDest = {x, y, x + 16, y + 16};
    BltWithRetry(g_pDDSBackBuffer, &rcDest, g_pDDSBlock, &g_rcBlock);
}

void DrawPiece(int x, int y, int nType, int nRot)
{
    const POINT* pCells = PieceCells(nType, nRot);
    if (pCells == NULL)
        return;
    for (int i = 0; i < 4; i++)
        DrawBlock(x + 16 * pCells[i].x, y + 16 * pCells[i].y);
}

void ShowGameOver()
{
    BltWithRetry(g_pDDSBackBuffer, &g_rcScreen, g_pDDSBackEnd, &g_rcScreen);
}

void ShowClear()
{
    BltWithRetry(g_pDDSBackBuffer, &g_rcScreen, g_pDDSClear, &g_rcScreen);
}

void DrawPlayfield()
{
    if (g_bBoardDirty) {
        // Cleared first: a rebuild whose blits fail waits for the next board change.
        g_bBoardDirty = FALSE;
        BltWithRetry(g_pDDSBackBuffer, &g_rcScreen, g_pDDSBackGround, &g_rcScreen);
        for (int r = 0; r < 16; r++)
            for (int c = 0; c < 10; c++)
                if (g_Board[c][r] != 0)
                    DrawBlock(200 + 16 * c, 70 + 16 * r);
        BltWithRetry(g_pDDSOne, &g_rcScreen, g_pDDSBackBuffer, &g_rcScreen);
    } else {
        BltWithRetry(g_pDDSBackBuffer, &g_rcScreen, g_pDDSOne, &g_rcScreen);
    }

    DrawPiece(g_nPieceX, g_nPieceY, g_nPieceType, g_nPieceRot);
    DrawPiece(100, 150, g_nNextType, g_nNextRot);
}
