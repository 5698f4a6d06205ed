#include "game/board.h"

int  g_Board[10][16];
RECT g_rcWell;

BOOL CellInWell(int x, int y)
{
    // Tested on pixels, not on the grid: positions between grid lines count too.
    return x >= g_rcWell.left && x <= g_rcWell.right - 16 &&
           y >= g_rcWell.top  && y <= g_rcWell.bottom - 16;
}

BOOL CellFree(int x, int y)
{
    // Callers ask CellInWell first; off the board is never free rather than a stray read.
    int c = (x - 200) / 16;
    int r = (y - 70) / 16;
    if (c < 0 || c >= 10 || r < 0 || r >= 16)
        return FALSE;
    return g_Board[c][r] == 0;
}

void ClearBoard()
{
    for (int c = 0; c < 10; c++)
        for (int r = 0; r < 16; r++)
            g_Board[c][r] = 0;
}
