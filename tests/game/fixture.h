// Shared by the game tests: a well set up by hand, boards written as pictures, a game in progress.
#pragma once
#include <windows.h>

#include <string>

#include "game/board.h"
#include "game/clock.h"
#include "game/game.h"
#include "game/keyboard.h"

// What InitGame leaves in place, without the random draw: the well set, the board empty.
inline void StartEmptyWell()
{
    g_rcWell = {200, 70, 360, 326};
    ClearBoard();
}

// A board written as 16 rows from the top, 10 characters each: '.' empty, a digit that value.
using BoardPicture = const char* [16];

inline void SetBoard(const BoardPicture& rows)
{
    for (int r = 0; r < 16; r++)
        for (int c = 0; c < 10; c++)
            g_Board[c][r] = rows[r][c] == '.' ? 0 : rows[r][c] - '0';
}

inline std::string DumpBoard()
{
    std::string s;
    for (int r = 0; r < 16; r++) {
        for (int c = 0; c < 10; c++)
            s += g_Board[c][r] == 0 ? '.' : g_Board[c][r] >= 0 && g_Board[c][r] <= 9 ? char('0' + g_Board[c][r]) : '?';
        s += '\n';
    }
    return s;
}

inline std::string PictureText(const BoardPicture& rows)
{
    std::string s;
    for (int r = 0; r < 16; r++) {
        s += rows[r];
        s += '\n';
    }
    return s;
}

// A game in progress on an empty well: a square at the entry position, a bar next, the delays,
// timers and key flags as at the start of a game. Set by hand: the other game tests of a program
// may have left anything in them.
inline void StartPlaying()
{
    StartEmptyWell();
    g_nPieceX = 264;
    g_nPieceY = 278;
    g_nPieceType = 5;
    g_nPieceRot = 0;
    g_nNextType = 1;
    g_nNextRot = 0;
    g_dwRandom = 0;
    g_dwLastFall = 0;
    g_nFallInterval = 800;
    g_nFallCount = 0;
    g_nScore = 0;
    g_bGameOver = FALSE;
    g_bCleared = FALSE;
    g_nMoveDelay = g_nTurnDelay = 70;
    g_bRightArmed = g_bLeftArmed = g_bUpArmed = g_bTurnArmed = FALSE;
}

// The same with the clock at `dwNow` and the fall timer just reset there.
inline void StartPlayingAt(DWORD dwNow)
{
    SetClock(dwNow);
    StartPlaying();
    g_dwLastFall = dwNow;
}
