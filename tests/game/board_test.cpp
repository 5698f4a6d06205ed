#include <gtest/gtest.h>

#include "game/board.h"
#include "game/fixture.h"

namespace {

struct InWellCase { int x, y; BOOL inWell; };
const InWellCase kInWell[] = {
    {200, 70, TRUE},  {344, 310, TRUE},                     // the corner cells
    {199, 70, FALSE}, {345, 70, FALSE}, {360, 70, FALSE},   // one past the sides, the right edge
    {200, 69, FALSE}, {200, 311, FALSE}, {200, 326, FALSE}, // one past top and bottom, the bottom edge
    {343, 309, TRUE}, {215, 85, TRUE},                      // off the grid but inside
    {184, 70, FALSE}, {200, 54, FALSE}, {-2147483647, 70, FALSE},
};

TEST(Board, CellInWellEdges)
{
    StartEmptyWell();
    for (const auto& c : kInWell)
        EXPECT_EQ(CellInWell(c.x, c.y), c.inWell) << c.x << "," << c.y;
}

// Each position must read exactly the cell it falls into and no other.
struct CellCase { int x, y, col, row; };
const CellCase kCells[] = {
    {215, 85, 0, 0}, {216, 86, 1, 1}, {343, 309, 8, 14}, {344, 310, 9, 15}, {264, 278, 4, 13},
    {200, 70, 0, 0}, {231, 70, 1, 0},
};

TEST(Board, CellFreeReadsTheCellUnderThePosition)
{
    for (int value : {1, 7, -1, 0x40000000}) {
        for (const auto& c : kCells) {
            StartEmptyWell();
            g_Board[c.col][c.row] = value;
            EXPECT_FALSE(CellFree(c.x, c.y)) << c.x << "," << c.y << " value " << value;
            g_Board[c.col][c.row] = 0;
            EXPECT_TRUE(CellFree(c.x, c.y)) << c.x << "," << c.y;
            // Every other cell filled: the position still reads only its own.
            for (int col = 0; col < 10; col++)
                for (int row = 0; row < 16; row++)
                    g_Board[col][row] = (col == c.col && row == c.row) ? 0 : value;
            EXPECT_TRUE(CellFree(c.x, c.y)) << c.x << "," << c.y << " value " << value;
        }
    }
}

TEST(Board, CellFreeOffTheBoardIsNeverFree)
{
    StartEmptyWell();
    // Left of and above the well by more than a cell, and past the right and bottom edges.
    const POINT kOff[] = {{184, 70}, {200, 54}, {360, 70}, {200, 326}, {-100000, -100000}, {100000, 100000}};
    for (const auto& p : kOff)
        EXPECT_FALSE(CellFree(p.x, p.y)) << p.x << "," << p.y;
}

TEST(Board, ClearBoardEmptiesEveryCell)
{
    StartEmptyWell();
    for (int c = 0; c < 10; c++)
        for (int r = 0; r < 16; r++)
            g_Board[c][r] = 1 + c + r;
    ClearBoard();
    for (int y = 60; y < 330; y++)
        for (int x = 190; x < 370; x++)
            if (CellInWell(x, y)) {
                ASSERT_TRUE(CellFree(x, y)) << x << "," << y;
            }
}

}  // namespace
