/*
 * Checks how pieces are chosen, spawned, moved by the fall timer and settled, and how a game is
 * won, restarted and scored. The tests write the game's globals, set the tick count with SetClock,
 * call into the game and read the globals back. A fall step goes towards smaller y, one cell of 16
 * pixels at a time, so pieces enter near the bottom of the well at y 278 and settle towards row 0.
 * Globals outlive a test, so whatever a test depends on has to be set first, often through
 * StartPlayingAt, which puts clock and fall timer on the same tick.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include "display/display.h"
#include "game/board.h"
#include "game/clock.h"
#include "game/fixture.h"
#include "game/game.h"
#include "game/keyboard.h"
#include "game/shapes.h"
#include "render/frame.h"
#include "render/text.h"

namespace {

// The expected values follow n = (tick - random) mod 28, with type = n / 4 + 1 and rot = n % 4.
// For random 27 and tick 0 the unsigned difference is 2^32 - 27, which leaves 5 modulo 28, hence
// type 2 and rot 1.
struct ChoiceCase { DWORD random, tick; int type, rot; };
const ChoiceCase kChoices[] = {
    {0, 0, 1, 0}, {1, 0, 1, 3}, {27, 0, 2, 1}, {32767, 0, 7, 1},  // the first piece of a run
    {0, 9, 3, 1}, {1, 10, 3, 1}, {27, 36, 3, 1}, {32767, 32776, 3, 1},
    {0, 27, 7, 3}, {0, 28, 1, 0}, {5, 4, 1, 3},  // 4 - 5 wraps to 2^32 - 1
    {0, 0xFFFFFFFFu, 1, 3},  // 2^32 - 1 = 28 * 153391689 + 3
};

TEST(Game, ChoosePieceFromTheTick)
{
    for (const auto& c : kChoices) {
        g_dwRandom = c.random;
        // No choice gives -1, so a result left unwritten shows up as a mismatch.
        int type = -1, rot = -1;
        ChoosePiece(c.tick, &type, &rot);
        EXPECT_EQ(type, c.type) << "random " << c.random << " tick " << c.tick;
        EXPECT_EQ(rot, c.rot) << "random " << c.random << " tick " << c.tick;
    }
}

// With -1 as the preview there is no piece to take over, so one SpawnPiece call has to provide
// two: the current piece as for tick 0, the preview from the clock. That is why kFirst repeats the
// tick 0 rows of kChoices.
TEST(Game, FirstSpawnTakesItsPieceFromTickZero)
{
    const struct { DWORD random; int type, rot; } kFirst[] = {{0, 1, 0}, {1, 1, 3}, {27, 2, 1}, {32767, 7, 1}};
    for (const auto& c : kFirst) {
        StartEmptyWell();
        g_nNextType = -1;
        g_nNextRot = -1;
        g_dwLastSpawn = 0;
        g_bGameOver = FALSE;
        g_dwRandom = c.random;
        // The clock stands 9 past the random value, so n is 9 for the preview in each case: type 9
        // / 4 + 1 = 3 and rot 9 % 4 = 1.
        SetClock(c.random + 9);
        SpawnPiece();
        EXPECT_EQ(g_nPieceType, c.type) << c.random;
        EXPECT_EQ(g_nPieceRot, c.rot) << c.random;
        EXPECT_EQ(g_nPieceX, 264);
        EXPECT_EQ(g_nPieceY, 278);
        EXPECT_EQ(g_nNextType, 3) << c.random;
        EXPECT_EQ(g_nNextRot, 1) << c.random;
        EXPECT_EQ(g_dwLastSpawn, c.random + 9);
        EXPECT_FALSE(g_bGameOver);
    }
}

// The entry position falls into column (264 - 200) / 16 = 4 and row (278 - 70) / 16 = 13, the cell
// filled below. The piece is still put in place; the collision shows in g_bGameOver alone and not
// on the board.
TEST(Game, SpawnIntoFilledCellsEndsTheGameAndTheFallGoesOn)
{
    StartPlayingAt(1000);
    g_Board[4][13] = 1;  // under the pivot of every shape
    g_nNextType = 4;
    g_nNextRot = 0;
    SpawnPiece();
    EXPECT_TRUE(g_bGameOver);
    EXPECT_EQ(g_nPieceType, 4);
    EXPECT_EQ(g_nPieceX, 264);
    EXPECT_EQ(g_nPieceY, 278);
    EXPECT_EQ(g_Board[3][13] + g_Board[5][13] + g_Board[4][14], 0) << "nothing is stamped at the spawn";

    // Behind the game-over picture the fall steps keep settling and spawning.
    DWORD now = 1000;
    for (int i = 0; i < 40; i++) {
        // One more than the interval of 800, so each pass makes a step. Forty steps stay below the
        // 51 at which the interval shrinks and the count returns to 0.
        now += 801;
        SetClock(now);
        AdvanceGame();
        EXPECT_TRUE(g_bGameOver) << i;
        EXPECT_EQ(g_dwLastFall, now) << i;
    }
    EXPECT_EQ(g_nFallCount, 40);
}

// Row 12 lies ahead of the square, since the fall goes towards row 0. A single AdvanceGame call
// finds the way blocked, stamps columns 4 and 5 in rows 13 and 14, and brings in the preview.
TEST(Game, PieceThatCannotRiseSettlesWhereItEntered)
{
    StartPlayingAt(5000);
    for (int c = 0; c < 10; c++)
        g_Board[c][12] = 1;  // the row just above the square
    g_nPieceType = 5;
    g_nNextType = 2;
    g_nNextRot = 0;
    SetClock(5801);
    AdvanceGame();
    EXPECT_EQ(g_Board[4][13] + g_Board[5][13] + g_Board[4][14] + g_Board[5][14], 4);
    EXPECT_TRUE(g_bBoardDirty);
    EXPECT_EQ(g_nPieceType, 2);
    EXPECT_TRUE(g_bGameOver);  // the next piece enters on the settled square
}

// Here the edge of the well stops the piece instead of a settled block. The pivot at y 86 is in
// row 1, so the cells fill rows 0 to 2, far from the entry cells, and the next piece enters
// freely.
TEST(Game, PieceAtTheTopSettlesThereAndTheNextEnters)
{
    StartPlayingAt(5000);
    g_nPieceType = 2;
    g_nPieceRot = 1;  // cells in rows -1..+1 of the pivot
    g_nPieceY = 86;   // top cell in row 0
    g_nNextType = 5;
    g_nNextRot = 0;
    SetClock(5801);
    AdvanceGame();
    EXPECT_EQ(g_Board[4][0] + g_Board[4][1] + g_Board[4][2] + g_Board[3][2], 4);
    EXPECT_EQ(g_nPieceType, 5);
    EXPECT_EQ(g_nPieceY, 278);
    EXPECT_FALSE(g_bGameOver);
    EXPECT_EQ(g_dwLastSpawn, 5801u);
    EXPECT_EQ(g_dwLastFall, 5801u) << "a spawn leaves the fall timer alone";
}

// The wait is an unsigned difference, so it stays right when the tick count wraps: from 0xFFFFFF00
// to 0x220 is 0x100 + 0x220 = 800, which is not yet more than the interval.
struct FallCase { DWORD lastFall, now; bool steps; };
const FallCase kFalls[] = {
    {1000, 1800, false}, {1000, 1801, true}, {1000, 1000, false},
    {0xFFFFFF00u, 0x00000220u, false},  // 800 ms across the wrap
    {0xFFFFFF00u, 0x00000221u, true},
    {0xFFFFFFFFu, 800, true}, {0xFFFFFFFFu, 799, false},
    {5000, 4999, true},  // a clock that went back reads as a very long wait
};

TEST(Game, FallStepComesOnlyAfterMoreThanTheInterval)
{
    for (const auto& c : kFalls) {
        StartPlayingAt(c.lastFall);
        SetClock(c.now);
        AdvanceGame();
        EXPECT_EQ(g_nPieceY, c.steps ? 262 : 278) << c.lastFall << " -> " << c.now;
        EXPECT_EQ(g_dwLastFall, c.steps ? c.now : c.lastFall) << c.lastFall << " -> " << c.now;
        EXPECT_EQ(g_nFallCount, c.steps ? 1 : 0);
    }
}

// A step sets the fall timer to the current tick and does not add one interval to it, so lost time
// is never caught up. After the step at 100000 the next one needs tick 100801.
TEST(Game, LateFrameMakesOneStepOnly)
{
    StartPlayingAt(0);
    SetClock(100000);
    AdvanceGame();
    AdvanceGame();
    EXPECT_EQ(g_nPieceY, 262);
    EXPECT_EQ(g_nFallCount, 1);
    SetClock(100800);
    AdvanceGame();
    EXPECT_EQ(g_nPieceY, 262);
    SetClock(100801);
    AdvanceGame();
    EXPECT_EQ(g_nPieceY, 246);
}

TEST(Game, FallSpeedsUpEvery51StepsDownTo100)
{
    StartPlayingAt(0);
    DWORD now = 0;
    auto step = [&] {
        // Read anew for each step, because the interval shrinks along the way; one past it gives
        // exactly one step.
        now += (DWORD)g_nFallInterval + 1;
        SetClock(now);
        AdvanceGame();
    };
    // Each 51st step takes off 50 ms and zeroes the count, so the floor of 100 is reached after 14
    // * 51 = 714 steps. The count keeps restarting at the floor: 765 is 15 * 51, and 800 steps
    // leave 35.
    struct { int steps, interval, count; } kSchedule[] = {
        {50, 800, 50}, {51, 750, 0}, {52, 750, 1}, {102, 700, 0}, {713, 150, 50}, {714, 100, 0}, {765, 100, 0}, {800, 100, 35},
    };
    int done = 0;
    for (const auto& s : kSchedule) {
        while (done < s.steps) {
            step();
            done++;
        }
        EXPECT_EQ(g_nFallInterval, s.interval) << "after " << s.steps << " steps";
        EXPECT_EQ(g_nFallCount, s.count) << "after " << s.steps << " steps";
    }
}

TEST(Game, WonOnlyAboveOneHundredMillion)
{
    const struct { int score; BOOL won; } kWin[] = {
        {0, FALSE}, {100000000, FALSE}, {100000001, TRUE}, {2147483647, TRUE},
    };
    for (const auto& c : kWin) {
        // Clock and fall timer agree, so AdvanceGame makes no step; the win check must not depend
        // on one.
        StartPlayingAt(0);
        g_nScore = c.score;
        AdvanceGame();
        EXPECT_EQ(g_bCleared, c.won) << c.score;
    }
    // Once won, a lower score does not undo it; only a new game does.
    g_nScore = 0;
    AdvanceGame();
    EXPECT_TRUE(g_bCleared);
}

TEST(Game, OverGameCanStillBeWon)
{
    StartPlayingAt(0);
    g_bGameOver = TRUE;
    g_nScore = 100000001;
    AdvanceGame();
    EXPECT_TRUE(g_bCleared);
    EXPECT_TRUE(g_bGameOver);
}

TEST(Game, RestartKeepsThePreviewAndTheTuningAndResetsTheRest)
{
    StartPlayingAt(7000);
    // This row covers entry cells, so the restart must empty the board before it spawns, or the
    // new game would be over at once.
    for (int c = 0; c < 10; c++)
        g_Board[c][13] = 1;
    g_nPieceX = 200;
    g_nPieceY = 86;
    g_nPieceType = 1;
    g_nNextType = 6;
    g_nNextRot = 2;
    g_nFallInterval = 250;
    g_nFallCount = 33;
    g_dwLastFall = 6500;
    g_nScore = 123456789;
    g_bGameOver = TRUE;
    g_bCleared = TRUE;
    g_bBoardDirty = FALSE;
    g_nMoveDelay = 140;
    g_nTurnDelay = 20;
    g_bRightArmed = g_bLeftArmed = g_bUpArmed = g_bTurnArmed = TRUE;
    g_dwRightTick = 11;
    g_dwTurnTick = 12;
    g_nFlipCount = 55;
    g_nFlipsShown = 60;
    g_dwFlipWindowStart = 6000;
    g_dwRandom = 4000000000u;  // outside what a draw gives, so a new draw shows

    SetClock(7003);
    RestartGame();

    EXPECT_EQ(g_nPieceType, 6);
    EXPECT_EQ(g_nPieceRot, 2);
    EXPECT_EQ(g_nPieceX, 264);
    EXPECT_EQ(g_nPieceY, 278);
    EXPECT_LE(g_dwRandom, 32767u);
    int type, rot;
    // Uses the number RestartGame has just drawn, so the expected preview is right whatever that
    // number is.
    ChoosePiece(7003, &type, &rot);
    EXPECT_EQ(g_nNextType, type);
    EXPECT_EQ(g_nNextRot, rot);
    EXPECT_EQ(g_dwLastSpawn, 7003u);
    EXPECT_EQ(g_nFallInterval, 800);
    EXPECT_EQ(g_nFallCount, 0);
    EXPECT_EQ(g_nScore, 0);
    EXPECT_FALSE(g_bGameOver);
    EXPECT_FALSE(g_bCleared);
    EXPECT_TRUE(g_bBoardDirty);
    EXPECT_FALSE(g_bRightArmed || g_bLeftArmed || g_bUpArmed || g_bTurnArmed);
    EXPECT_EQ(g_nFlipCount, 0);
    EXPECT_EQ(g_nFlipsShown, 0);
    EXPECT_EQ(g_dwFlipWindowStart, 0u);
    for (int c = 0; c < 10; c++)
        for (int r = 0; r < 16; r++)
            ASSERT_EQ(g_Board[c][r], 0) << c << "," << r;

    // Left alone: the tuning, the fall timer and the key ticks.
    EXPECT_EQ(g_nMoveDelay, 140);
    EXPECT_EQ(g_nTurnDelay, 20);
    // As the timer is kept, the new game's first step is due at tick 7301, which is 6500 + 801,
    // and not a full interval after the restart at 7003.
    EXPECT_EQ(g_dwLastFall, 6500u);
    EXPECT_EQ(g_dwRightTick, 11u);
    EXPECT_EQ(g_dwTurnTick, 12u);
}

TEST(Game, ProgramStartValues)
{
    // A fresh run of this program, whatever the tests before this one changed.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe style starts the program again to run this statement, so the globals still
    // have their initial values there. Just the exit code comes back, which is why the comparisons
    // are gathered in one flag.
    EXPECT_EXIT(
        {
            bool ok = g_nStartX == 264 && g_nStartY == 278 && g_nNextType == -1 && g_nNextRot == -1 &&
                      g_nFallInterval == 800 && g_nFallCount == 0 && g_dwLastSpawn == 0 && g_nScore == 0 &&
                      !g_bGameOver && !g_bCleared && g_bBoardDirty == TRUE && g_nMoveDelay == 70 &&
                      g_nTurnDelay == 70;
            for (int c = 0; c < 10; c++)
                for (int r = 0; r < 16; r++)
                    ok = ok && g_Board[c][r] == 0;
            exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(Game, InitGameSetsUpTheFirstGame)
{
    // Puts back the state of a program start; with a preview left by another test, InitGame's
    // first piece would not be the one for tick 0.
    g_nNextType = -1;
    g_nNextRot = -1;
    g_dwLastSpawn = 0;
    g_bGameOver = FALSE;
    g_Board[2][2] = 1;
    SetClock(0x7FFF1234u);
    InitGame();

    EXPECT_EQ(g_rcScreen.left, 0);
    EXPECT_EQ(g_rcScreen.right, 640);
    EXPECT_EQ(g_rcScreen.bottom, 480);
    EXPECT_EQ(g_rcWell.left, 200);
    EXPECT_EQ(g_rcWell.top, 70);
    EXPECT_EQ(g_rcWell.right, 360);
    EXPECT_EQ(g_rcWell.bottom, 326);
    EXPECT_EQ(g_rcBlock.right, 16);
    EXPECT_EQ(g_rcBlock.bottom, 16);
    EXPECT_EQ(g_Board[2][2], 0);
    EXPECT_LE(g_dwRandom, 32767u);

    int type, rot;
    ChoosePiece(0, &type, &rot);
    EXPECT_EQ(g_nPieceType, type);
    EXPECT_EQ(g_nPieceRot, rot);
    ChoosePiece(0x7FFF1234u, &type, &rot);
    EXPECT_EQ(g_nNextType, type);
    EXPECT_EQ(g_nNextRot, rot);
    EXPECT_EQ(g_nPieceX, 264);
    EXPECT_EQ(g_nPieceY, 278);
    EXPECT_EQ(g_dwLastFall, 0x7FFF1234u);
    EXPECT_FALSE(g_bGameOver);

    // The first fall step comes more than 800 ms later.
    SetClock(0x7FFF1234u + 800);
    AdvanceGame();
    EXPECT_EQ(g_nPieceY, 278);
    SetClock(0x7FFF1234u + 801);
    AdvanceGame();
    EXPECT_EQ(g_nPieceY, 262);
}

// The score is held at 2147483647 because a signed overflow is undefined in C++: 2140000000 +
// 16000000 would be 2156000000.
TEST(Game, AddScoreStopsAtTheLargestInt)
{
    const struct { int before, points, after; } kAdds[] = {
        {0, 200000, 200000},
        {100000000, 16000000, 116000000},
        {2147283647, 200000, 2147483647},  // lands exactly on the largest int
        {2147283648, 200000, 2147483647},
        {2147483647, 200000, 2147483647},
        {2140000000, 16000000, 2147483647},
        {2147483647, 0, 2147483647},
    };
    for (const auto& c : kAdds) {
        g_nScore = c.before;
        AddScore(c.points);
        EXPECT_EQ(g_nScore, c.after) << c.before << " + " << c.points;
    }
}

}  // namespace
