#pragma once
#include <windows.h>

extern int  g_Board[10][16];   // settled blocks, [column][row]; row 0 is the top of the well
extern RECT g_rcWell;          // {200, 70, 360, 326}; right and bottom are exclusive

BOOL CellInWell(int x, int y);
BOOL CellFree(int x, int y);
void ClearBoard();
