/*
 * Checks the piece table, then the fit and stamp functions built on it. The table's entries are
 * read through PieceCells as sets of offsets from the pivot, so the order of the four cells does
 * not matter, and are compared with drawn pictures and with each other. PieceFits and StampPiece
 * are run against the global g_Board, so a test starts from StartEmptyWell before it places
 * anything. Both take the pivot in pixels: a cell is 16 wide, column 0 is at x 200 and row 0 at y
 * 70, so (264, 278) is column 4, row 13.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/fixture.h"
#include "game/game.h"
#include "game/shapes.h"

namespace {

using Cells = std::set<std::pair<int, int>>;

// An entry outside the table gives the empty set, and a cell listed twice collapses into one, so a
// set of fewer than four shows a faulty entry.
Cells CellsOf(int type, int rot)
{
    Cells cells;
    const POINT* p = PieceCells(type, rot);
    if (p != NULL)
        for (int i = 0; i < 4; i++)
            cells.insert({p[i].x, p[i].y});
    return cells;
}

// How each piece looks on the screen, rows from the top split by '/': P the pivot, X a block.
struct PictureCase { int type, rot; const char* picture; };
const PictureCase kPictures[] = {
    {1, 0, "XPXX"},        {1, 1, "X/P/X/X"},     {1, 2, "XPXX"},        {1, 3, "X/P/X/X"},
    {2, 0, "XPX/..X"},     {2, 1, ".X/.P/XX"},    {2, 2, "X../XPX"},     {2, 3, "XX/P./X."},
    {3, 0, "..X/XPX"},     {3, 1, "X./P./XX"},    {3, 2, "XPX/X.."},     {3, 3, "XX/.P/.X"},
    {4, 0, "XPX/.X."},     {4, 1, ".X/XP/.X"},    {4, 2, ".X./XPX"},     {4, 3, "X./PX/X."},
    {5, 0, "PX/XX"},       {5, 1, "PX/XX"},       {5, 2, "PX/XX"},       {5, 3, "PX/XX"},
    {6, 0, ".XX/XP."},     {6, 1, "X./PX/.X"},    {6, 2, ".PX/XX."},     {6, 3, "X./XP/.X"},
    {7, 0, "XX./.PX"},     {7, 1, ".X/PX/X."},    {7, 2, "XP./.XX"},     {7, 3, ".X/XP/X."},
};

Cells CellsOfPicture(const std::string& picture)
{
    std::vector<std::string> rows;
    size_t start = 0;
    for (;;) {
        size_t slash = picture.find('/', start);
        // On the last row slash is npos, and substr cuts the huge length down to what is left.
        // "XPX/..X" gives "XPX" with slash 3, then "..X" from start 4.
        rows.push_back(picture.substr(start, slash - start));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    // Without a P the offsets come out at 100 or more, which no table entry can match, so a
    // mistyped picture fails.
    int px = -100, py = -100;
    for (int y = 0; y < (int)rows.size(); y++)
        for (int x = 0; x < (int)rows[y].size(); x++)
            if (rows[y][x] == 'P') { px = x; py = y; }
    Cells cells;
    // A second pass, because blocks before the P need the pivot too. "XPX/..X" has its pivot at
    // (1, 0) and gives (-1, 0), (0, 0), (1, 0) and (1, 1).
    for (int y = 0; y < (int)rows.size(); y++)
        for (int x = 0; x < (int)rows[y].size(); x++)
            if (rows[y][x] == 'P' || rows[y][x] == 'X')
                cells.insert({x - px, y - py});
    return cells;
}

TEST(Shapes, EveryEntryMatchesItsPicture)
{
    // 7 types by 4 rotations; a row lost from the table of pictures would otherwise leave its
    // entry unchecked.
    ASSERT_EQ(std::size(kPictures), 28u);
    for (const auto& c : kPictures)
        EXPECT_EQ(CellsOf(c.type, c.rot), CellsOfPicture(c.picture)) << c.type << "/" << c.rot;
}

TEST(Shapes, EveryEntryHasFourDistinctCellsAroundItsPivot)
{
    for (int type = 1; type <= 7; type++)
        for (int rot = 0; rot <= 3; rot++) {
            Cells cells = CellsOf(type, rot);
            EXPECT_EQ(cells.size(), 4u) << type << "/" << rot;
            EXPECT_TRUE(cells.count({0, 0})) << type << "/" << rot;
            for (const auto& [dx, dy] : cells) {
                EXPECT_TRUE(dx >= -1 && dx <= 2 && dy >= -1 && dy <= 2) << type << "/" << rot;
            }
        }
}

// With y growing downwards, (dx, dy) to (-dy, dx) is clockwise on the screen: the cell above the
// pivot, (0, -1), goes to (1, 0), on its right.
Cells TurnedClockwise(const Cells& cells)
{
    Cells turned;
    for (const auto& [dx, dy] : cells)
        turned.insert({-dy, dx});
    return turned;
}

TEST(Shapes, RotationsAreClockwiseQuarterTurns)
{
    // The bar (1) and the square (5) are left out because their entries do not follow the turn all
    // the way round; the next test covers them.
    for (int type : {2, 3, 4, 6, 7})
        for (int rot = 0; rot <= 3; rot++)
            EXPECT_EQ(CellsOf(type, (rot + 1) % 4), TurnedClockwise(CellsOf(type, rot))) << type << "/" << rot;
}

TEST(Shapes, BarHasTwoPositionsAndSquareOne)
{
    const Cells kLying = {{-1, 0}, {0, 0}, {1, 0}, {2, 0}};
    const Cells kStanding = {{0, -1}, {0, 0}, {0, 1}, {0, 2}};
    EXPECT_EQ(CellsOf(1, 0), kLying);
    EXPECT_EQ(CellsOf(1, 2), kLying);
    EXPECT_EQ(CellsOf(1, 1), kStanding);
    EXPECT_EQ(CellsOf(1, 3), kStanding);
    // 0 -> 1 turns clockwise; 3 -> 0 brings the bar back to columns -1..+2 instead.
    EXPECT_EQ(CellsOf(1, 1), TurnedClockwise(CellsOf(1, 0)));
    // Turning the standing bar would put it in columns -2..1, since (0, 2) goes to (-2, 0).
    EXPECT_NE(CellsOf(1, 0), TurnedClockwise(CellsOf(1, 3)));

    const Cells kSquare = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int rot = 0; rot <= 3; rot++)
        EXPECT_EQ(CellsOf(5, rot), kSquare) << rot;
}

TEST(Shapes, EveryEntryFitsWhereItEntersAnEmptyWell)
{
    StartEmptyWell();
    for (int type = 1; type <= 7; type++)
        for (int rot = 0; rot <= 3; rot++)
            EXPECT_TRUE(PieceFits(264, 278, type, rot)) << type << "/" << rot;
}

TEST(Shapes, AnyFilledCellUnderThePieceStopsIt)
{
    // Each cell of each entry in turn, at a pivot with room on every side.
    for (int type = 1; type <= 7; type++)
        for (int rot = 0; rot <= 3; rot++) {
            const POINT* p = PieceCells(type, rot);
            for (int i = 0; i < 4; i++) {
                StartEmptyWell();
                // The pivot (264, 182) is column 4, row 7. Offsets run from -1 to 2, so the
                // indices stay within columns 3..6 and rows 6..9.
                g_Board[4 + p[i].x][7 + p[i].y] = 1;
                EXPECT_FALSE(PieceFits(264, 182, type, rot)) << type << "/" << rot << " cell " << i;
            }
            // A filled cell right next to the piece does not matter.
            StartEmptyWell();
            // The opposite case: everything is filled except the piece's own four cells, so a
            // check that looks at one cell too many fails here.
            for (int c = 0; c < 10; c++)
                for (int r = 0; r < 16; r++)
                    g_Board[c][r] = 1;
            for (int i = 0; i < 4; i++)
                g_Board[4 + p[i].x][7 + p[i].y] = 0;
            EXPECT_TRUE(PieceFits(264, 182, type, rot)) << type << "/" << rot;
        }
}

TEST(Shapes, OutsideTheTableNothingFitsAndNothingIsStamped)
{
    // One step past each end of both ranges, then INT_MIN, which is written as a subtraction
    // because 2147483648 does not fit in an int.
    const std::pair<int, int> kBad[] = {{0, 0}, {8, 0}, {-1, 0}, {1, -1}, {1, 4}, {-2147483647 - 1, 0}};
    for (const auto& [type, rot] : kBad) {
        StartEmptyWell();
        EXPECT_EQ(PieceCells(type, rot), nullptr) << type << "/" << rot;
        EXPECT_FALSE(PieceFits(264, 278, type, rot)) << type << "/" << rot;
        // Cleared first, so the TRUE below can only come from StampPiece, which marks the board
        // even when it writes no cell.
        g_bBoardDirty = FALSE;
        StampPiece(264, 278, type, rot);
        EXPECT_TRUE(g_bBoardDirty) << type << "/" << rot;
        for (int c = 0; c < 10; c++)
            for (int r = 0; r < 16; r++)
                ASSERT_EQ(g_Board[c][r], 0) << type << "/" << rot;
    }
}

struct FitCase { int x, y, type, rot; BOOL fits; };
// Mostly pairs one 16-pixel step apart, the last place that fits and the first that does not. The
// lying bar at x 312 has its pivot in column 7 and ends in column 9; at 328 it would need column
// 10.
const FitCase kFits[] = {
    {264, 278, 1, 1, TRUE},  {264, 294, 1, 1, FALSE},  // standing bar: rows 12..15, then 13..16
    {200, 150, 1, 0, FALSE}, {216, 150, 1, 0, TRUE},   // lying bar at the left wall
    {312, 150, 1, 0, TRUE},  {328, 150, 1, 0, FALSE},  // and at the right wall
    {264, 70, 2, 0, TRUE},   {264, 54, 2, 0, FALSE},   // top cell in row 0 cannot rise
    {264, 86, 2, 1, TRUE},   {264, 70, 2, 1, FALSE},
    {264, 278, 5, 0, TRUE},  {264, 310, 5, 0, FALSE},  // square in row 15 hangs out of the well
};

TEST(Shapes, PieceFitsAtTheWalls)
{
    StartEmptyWell();
    for (const auto& c : kFits)
        EXPECT_EQ(PieceFits(c.x, c.y, c.type, c.rot), c.fits) << c.x << "," << c.y << " " << c.type << "/" << c.rot;
}

TEST(Shapes, SquareFitsAlikeInEveryRotation)
{
    StartEmptyWell();
    // One filled cell, so the sweep also meets places where the square is blocked inside the well.
    g_Board[3][5] = 1;
    // Steps of half a cell, from two cells outside the well to two beyond its far side, so pivots
    // between cells and off the board are compared too.
    for (int y = 38; y <= 342; y += 8)
        for (int x = 168; x <= 376; x += 8)
            for (int rot = 1; rot <= 3; rot++)
                ASSERT_EQ(PieceFits(x, y, 5, rot), PieceFits(x, y, 5, 0)) << x << "," << y << " rot " << rot;
}

TEST(Shapes, StampFillsExactlyThePieceCells)
{
    StartEmptyWell();
    g_bBoardDirty = FALSE;
    StampPiece(264, 150, 4, 0);
    EXPECT_TRUE(g_bBoardDirty);
    for (int c = 0; c < 10; c++)
        for (int r = 0; r < 16; r++) {
            // The pivot is column 4, row 5: three cells across columns 3..5 and one below the
            // pivot.
            bool inPiece = (r == 5 && c >= 3 && c <= 5) || (c == 4 && r == 6);
            EXPECT_EQ(g_Board[c][r], inPiece ? 1 : 0) << c << "," << r;
        }
}

TEST(Shapes, StampOverFilledCellsLeavesThemOne)
{
    StartEmptyWell();
    // One of the four cells the square will cover; it must stay 1, neither counted up to 2 nor
    // switched back to 0.
    g_Board[4][13] = 1;
    StampPiece(264, 278, 5, 0);
    EXPECT_EQ(g_Board[4][13], 1);
    EXPECT_EQ(g_Board[5][13], 1);
    EXPECT_EQ(g_Board[4][14], 1);
    EXPECT_EQ(g_Board[5][14], 1);
}

TEST(Shapes, StampPartlyOffTheBoardWritesOnlyBoardCells)
{
    // Never happens in play; a stray pivot must not write outside the board.
    StartEmptyWell();
    StampPiece(216, 70, 7, 0);  // cells (0, -1) and (1, -1) lie above the well
    // The whole board is scanned, so a cell above the well that landed in some other column would
    // show as well.
    for (int c = 0; c < 10; c++)
        for (int r = 0; r < 16; r++) {
            bool inPiece = r == 0 && (c == 1 || c == 2);
            EXPECT_EQ(g_Board[c][r], inPiece ? 1 : 0) << c << "," << r;
        }
}

}  // namespace
