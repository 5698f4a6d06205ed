#pragma once
#include <windows.h>

#include <string>

#include "game/board.h"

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
