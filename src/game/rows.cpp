/*
 * Empties full board rows, moves the cells above down by one, and passes the count to score and
 * sound.
 */
#include "game/rows.h"

#include "game/board.h"
#include "game/game.h"
#include "game/sound.h"

void ClearFullRows()
{
    int n = 0;

    // Bottom up, so only rows already found not full ever move into place.
    for (int r = 15; r >= 0; r--) {
        int nFilled = 0;
        for (int c = 0; c < 10; c++)
            if (g_Board[c][r] != 0)
                nFilled++;
        if (nFilled < 10)
            continue;

        n++;
        for (int c = 0; c < 10; c++) {
            g_Board[c][r] = 0;
            // Ascending, so cell k - 1 is already empty when k moves into it.
            for (int k = r + 1; k <= 15; k++) {
                if (g_Board[c][k] != 0) {
                    g_Board[c][k] = 0;
                    g_Board[c][k - 1] = 1;
                }
            }
        }
    }

    g_nRowsCleared += n;
    // Squared: two rows in one call add 4000000, in separate calls 2000000.
    AddScore(n * n * 1000000);
    if (n > 0)
        g_bBoardDirty = TRUE;
    PlayRowsCleared(n);
}
