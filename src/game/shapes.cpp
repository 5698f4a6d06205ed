#include "game/shapes.h"

#include "game/board.h"
#include "game/game.h"

// [type - 1][rot][cell]: offsets in cells, dy growing down the screen.
static const POINT s_Shapes[7][4][4] = {
    {   // bar: two positions, each listed twice
        {{-1, 0}, {0, 0}, {1, 0}, {2, 0}},
        {{0, -1}, {0, 0}, {0, 1}, {0, 2}},
        {{-1, 0}, {0, 0}, {1, 0}, {2, 0}},
        {{0, -1}, {0, 0}, {0, 1}, {0, 2}},
    },
    {
        {{-1, 0}, {0, 0}, {1, 0}, {1, 1}},
        {{-1, 1}, {0, -1}, {0, 0}, {0, 1}},
        {{-1, -1}, {-1, 0}, {0, 0}, {1, 0}},
        {{0, -1}, {0, 0}, {0, 1}, {1, -1}},
    },
    {
        {{-1, 0}, {0, 0}, {1, 0}, {1, -1}},
        {{1, 1}, {0, -1}, {0, 0}, {0, 1}},
        {{-1, 1}, {-1, 0}, {0, 0}, {1, 0}},
        {{0, -1}, {0, 0}, {0, 1}, {-1, -1}},
    },
    {
        {{-1, 0}, {0, 0}, {0, 1}, {1, 0}},
        {{-1, 0}, {0, -1}, {0, 0}, {0, 1}},
        {{-1, 0}, {0, -1}, {0, 0}, {1, 0}},
        {{0, -1}, {0, 0}, {1, 0}, {0, 1}},
    },
    {   // square: the pivot is its top-left cell in every rotation
        {{0, 0}, {0, 1}, {1, 0}, {1, 1}},
        {{0, 0}, {0, 1}, {1, 0}, {1, 1}},
        {{0, 0}, {0, 1}, {1, 0}, {1, 1}},
        {{0, 0}, {0, 1}, {1, 0}, {1, 1}},
    },
    {
        {{-1, 0}, {0, 0}, {0, -1}, {1, -1}},
        {{0, -1}, {0, 0}, {1, 0}, {1, 1}},
        {{-1, 1}, {0, 1}, {0, 0}, {1, 0}},
        {{-1, -1}, {-1, 0}, {0, 0}, {0, 1}},
    },
    {
        {{-1, -1}, {0, -1}, {0, 0}, {1, 0}},
        {{0, 0}, {0, 1}, {1, 0}, {1, -1}},
        {{-1, 0}, {0, 0}, {0, 1}, {1, 1}},
        {{-1, 0}, {-1, 1}, {0, 0}, {0, -1}},
    },
};

const POINT* PieceCells(int type, int rot)
{
    if (type < 1 || type > 7 || rot < 0 || rot > 3)
        return NULL;
    return s_Shapes[type - 1][rot];
}

BOOL PieceFits(int x, int y, int type, int rot)
{
    const POINT* pCells = PieceCells(type, rot);
    if (pCells == NULL)
        return FALSE;

    // Every bounds test before the first look at the board, which is only read inside the well.
    for (int i = 0; i < 4; i++)
        if (!CellInWell(x + 16 * pCells[i].x, y + 16 * pCells[i].y))
            return FALSE;
    for (int i = 0; i < 4; i++)
        if (!CellFree(x + 16 * pCells[i].x, y + 16 * pCells[i].y))
            return FALSE;
    return TRUE;
}

void StampPiece(int x, int y, int type, int rot)
{
    g_bBoardDirty = TRUE;

    const POINT* pCells = PieceCells(type, rot);
    if (pCells == NULL)
        return;

    int c = (x - 200) / 16;
    int r = (y - 70) / 16;
    // Play only stamps inside the well; anything else must not write past the board.
    for (int i = 0; i < 4; i++) {
        int cc = c + pCells[i].x;
        int rr = r + pCells[i].y;
        if (cc >= 0 && cc < 10 && rr >= 0 && rr < 16)
            g_Board[cc][rr] = 1;
    }
}
