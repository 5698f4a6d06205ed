/*
 * Drives PollKeyboard with simulated keys and a set clock, and reads the effects from the game's
 * globals. Moves and turns pass a gate: the first frame that sees the key arms it, and a later
 * frame acts and disarms it once more than the delay has passed since. J, K, R and Esc act on the
 * first frame that sees them. The test bodies run through InFreshProcess, and StartPlaying gives a
 * case its known position before keys are held and PollAt runs the frames.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <limits.h>

#include <initializer_list>
#include <string>

#include "core/testing/testing.h"
#include "headless/headless.h"
#include "support/fresh_start.h"
#include "support/game_harness.h"

#include "app/winmain.h"
#include "display/display.h"
#include "game/board.h"
#include "game/clock.h"
#include "game/fixture.h"
#include "game/game.h"
#include "game/keyboard.h"

using namespace harness;

namespace {

void Hold(std::initializer_list<int> vks) { Keys(vks, true); }
void Release(std::initializer_list<int> vks) { Keys(vks, false); }

// With the display up, for the keys that need it.
void StartWithDisplay()
{
    harness::FreshStart();
    EnterTestPictures();
    Keys({}, true);
    ASSERT_EQ(InitWindowAndDisplay(GetModuleHandleA(NULL), SW_SHOWDEFAULT), DD_OK);
    // InitGame picks its pieces from a random draw, so StartPlaying has to come after it to put
    // the fixed square and bar in place.
    InitGame();
    StartPlaying();
}

// One poll at each tick; each must go on.
void PollAt(std::initializer_list<DWORD> ticks)
{
    for (DWORD t : ticks) {
        SetClock(t);
        // A failed ASSERT leaves this helper but not the test that called it. A frame with Esc
        // cannot go through here, since PollKeyboard then returns FALSE.
        ASSERT_TRUE(PollKeyboard()) << "at " << t;
    }
}

}  // namespace

TEST(Keyboard, TheFirstFrameOnlyArmsAndTheMoveComesOnceTheDelayHasPassed)
{
    // dx and dy are the shift of one move, a cell of 16 pixels; points is what one push adds to
    // the score.
    const struct { int vk; int dx, dy, points; } kMoves[] = {
        {VK_RIGHT, 16, 0, 0}, {VK_NUMPAD6, 16, 0, 0}, {VK_LEFT, -16, 0, 0}, {VK_NUMPAD4, -16, 0, 0},
        {VK_UP, 0, -16, 200000}, {VK_NUMPAD8, 0, -16, 200000},
    };
    InFreshProcess([&] {
        harness::FreshStart();
        for (const auto& c : kMoves) {
            SCOPED_TRACE(c.vk);
            StartPlaying();
            Hold({c.vk});
            PollAt({1000, 1050, 1070});  // armed at 1000; 70 is not more than the delay
            EXPECT_EQ(g_nPieceX, 264);
            EXPECT_EQ(g_nPieceY, 278);
            PollAt({1071});
            EXPECT_EQ(g_nPieceX, 264 + c.dx);
            EXPECT_EQ(g_nPieceY, 278 + c.dy);
            EXPECT_EQ(g_nScore, c.points);
            // Held on: armed again on the next frame, the next move more than 70 ms after that.
            PollAt({1072, 1142});
            EXPECT_EQ(g_nPieceX, 264 + c.dx);
            // Armed at 1072, so 1142 is 70 ms later and still too early, while 1143 is 71 ms and
            // moves.
            PollAt({1143});
            EXPECT_EQ(g_nPieceX, 264 + 2 * c.dx);
            EXPECT_EQ(g_nPieceY, 278 + 2 * c.dy);
            // StartPlaying resets the armed flags but not the keys, so a key still held would act
            // in the next case too.
            Release({c.vk});
        }
    });
}

// While a right key is down the left keys are not looked at, so the time Left was held along with
// it does not count: it is armed at 1200 and moves at 1271.
TEST(Keyboard, ARightKeyHidesTheLeftKeys)
{
    InFreshProcess([] {
        harness::FreshStart();
        StartPlaying();
        Hold({VK_RIGHT, VK_LEFT});
        PollAt({1000, 1071});
        EXPECT_EQ(g_nPieceX, 280);
        EXPECT_FALSE(g_bLeftArmed);
        // Left alone now: its first frame only arms it.
        Release({VK_RIGHT});
        PollAt({1200});
        EXPECT_EQ(g_nPieceX, 280);
        EXPECT_TRUE(g_bLeftArmed);
        PollAt({1271});
        EXPECT_EQ(g_nPieceX, 264);
    });
}

TEST(Keyboard, SpaceTurnsOnAndATurnsBackEvenWithSpaceHeld)
{
    // Rotations run from 0 to 3 and wrap both ways: 3 turns on to 0, and 0 turns back to 3. With
    // both keys held the result is one turn back, not two turns that cancel out.
    const struct { std::initializer_list<int> keys; int from, to; } kTurns[] = {
        {{VK_SPACE}, 0, 1}, {{VK_SPACE}, 3, 0},
        {{'A'}, 1, 0}, {{'A'}, 0, 3},
        {{VK_SPACE, 'A'}, 2, 1}, {{VK_SPACE, 'A'}, 0, 3},
    };
    InFreshProcess([&] {
        harness::FreshStart();
        for (const auto& c : kTurns) {
            SCOPED_TRACE(c.from);
            StartPlaying();
            // Set after StartPlaying, which would put the square with rotation 0 back.
            g_nPieceType = 7;
            g_nPieceRot = c.from;
            Hold(c.keys);
            PollAt({1000});
            EXPECT_EQ(g_nPieceRot, c.from);
            PollAt({1071});
            EXPECT_EQ(g_nPieceRot, c.to);
            Release(c.keys);
        }
    });
}

// The push is refused in two ways: y 70 is already row 0, and from y 278 the square would enter
// row 12, where column 4 is filled. The gate still disarms, so the next try has to wait for the
// delay again.
TEST(Keyboard, ABlockedPushScoresNothingAndLeavesThePieceWhereItIs)
{
    const struct { int y; bool blockAbove; } kBlocked[] = {
        {70, false},   // against the top of the well
        {278, true},   // against a settled block
    };
    InFreshProcess([&] {
        harness::FreshStart();
        for (const auto& c : kBlocked) {
            SCOPED_TRACE(c.y);
            StartPlaying();
            g_nPieceY = c.y;
            if (c.blockAbove)
                g_Board[4][12] = 1;
            // Taken after the blocking cell is set, so the comparison shows just what the push
            // did.
            const std::string before = DumpBoard();
            Hold({VK_UP});
            PollAt({1000, 1071});
            EXPECT_EQ(g_nPieceY, c.y);
            EXPECT_EQ(g_nScore, 0);
            EXPECT_FALSE(g_bUpArmed) << "the delay passed, so the gate opened";
            EXPECT_EQ(DumpBoard(), before) << "a push never settles the piece";
            Release({VK_UP});
        }
    });
}

TEST(Keyboard, PushesScoreUpToTheLargestInt)
{
    // A push adds 200000 and stops at INT_MAX, so starting 100000 below it gains only half the
    // points.
    const struct { int from, to; } kScores[] = {
        {0, 200000}, {100000000, 100200000}, {INT_MAX - 100000, INT_MAX}, {INT_MAX, INT_MAX},
    };
    InFreshProcess([&] {
        harness::FreshStart();
        for (const auto& c : kScores) {
            SCOPED_TRACE(c.from);
            StartPlaying();
            g_nScore = c.from;
            Hold({VK_UP});
            PollAt({1000, 1071});
            EXPECT_EQ(g_nPieceY, 262);
            EXPECT_EQ(g_nScore, c.to);
            Release({VK_UP});
        }
    });
}

TEST(Keyboard, JAndKTuneBothDelaysWithinTheirLimits)
{
    // Each frame with the key down changes both delays by 1 with no waiting: ten frames of J turn
    // 70 into 80. K stops at 1, so 3 becomes 1 and stays there, and J stops at INT_MAX instead of
    // wrapping to a negative delay. Held together they cancel out.
    const struct { std::initializer_list<int> keys; int from, frames, to; } kTuning[] = {
        {{'J'}, 70, 10, 80},
        {{'K'}, 70, 10, 60},
        {{'K'}, 3, 10, 1},
        {{'K'}, 1, 1, 1},
        {{'J', 'K'}, 70, 10, 70},
        {{'J'}, INT_MAX - 1, 3, INT_MAX},
        {{'J'}, INT_MAX, 3, INT_MAX},
    };
    InFreshProcess([&] {
        harness::FreshStart();
        StartPlaying();
        for (const auto& c : kTuning) {
            SCOPED_TRACE(testing::Message() << c.from << " for " << c.frames << " frames");
            g_nMoveDelay = g_nTurnDelay = c.from;
            Hold(c.keys);
            for (int i = 0; i < c.frames; i++)
                PollAt({DWORD(1000 + i)});
            EXPECT_EQ(g_nMoveDelay, c.to);
            EXPECT_EQ(g_nTurnDelay, c.to);
            Release(c.keys);
        }
        // Released, J keeps only its toggle bit, which is no press.
        BYTE abKeys[256];
        ASSERT_TRUE(GetKeyboardState(abKeys));
        // The toggle bit flips with each press, so it depends on how many presses the table made.
        // One more press and release sets it when it is clear, and the poll below then sees a J
        // that is up but not zero.
        if (abKeys[0x4A] == 0) {
            Hold({'J'});
            Release({'J'});
            ASSERT_TRUE(GetKeyboardState(abKeys));
        }
        ASSERT_EQ(abKeys[0x4A], 1);
        g_nMoveDelay = g_nTurnDelay = 70;
        PollAt({2000});
        EXPECT_EQ(g_nMoveDelay, 70);
    });
}

TEST(Keyboard, AFailedKeyboardReadCountsAsNoKeyHeld)
{
    InFreshProcess([] {
        harness::FreshStart();
        StartPlaying();
        // Each key would leave a trace if it were seen: Right would be armed, J would raise the
        // delay to 72, and Esc would end the poll with FALSE.
        Hold({VK_RIGHT, 'J', VK_ESCAPE});
        plat::ArmFault({"GetKeyboardState", "", FALSE, 0, -1});
        PollAt({1000, 1071});
        EXPECT_FALSE(g_bRightArmed);
        EXPECT_EQ(g_nMoveDelay, 70);
    });
}

// R has no gate, so polls 1 ms apart each start a new game. The state is spoiled again on each
// pass, otherwise the later passes would find it already reset and prove nothing.
TEST(Keyboard, REachFrameStartsANewGameOnFreshPictures)
{
    InFreshProcess([] {
        StartWithDisplay();
        Hold({'R'});
        for (int i = 0; i < 3; i++) {
            SCOPED_TRACE(i);
            g_nScore = 123;
            g_bGameOver = TRUE;
            g_bBoardDirty = FALSE;
            g_Board[0][0] = 1;
            g_nPieceY = 70;
            // Saved before the poll, because the restart uses up this preview and draws another.
            const int nNextType = g_nNextType, nNextRot = g_nNextRot;
            // Recording covers just this poll, so the calls found below come from this frame's
            // restart and not from the setup or an earlier pass.
            plat::RecordCalls(true);
            PollAt({DWORD(1000 + i)});
            plat::RecordCalls(false);
            EXPECT_TRUE(plat::WasCalled("Restore", "primary"));
            EXPECT_TRUE(plat::WasCalled("LoadImageA", "back.bmp"));
            EXPECT_EQ(g_nScore, 0);
            EXPECT_FALSE(g_bGameOver);
            EXPECT_TRUE(g_bBoardDirty);
            EXPECT_EQ(g_Board[0][0], 0);
            EXPECT_EQ(g_nPieceType, nNextType) << "the preview piece opens the new game";
            EXPECT_EQ(g_nPieceRot, nNextRot);
            EXPECT_EQ(g_nPieceY, 278);
        }
    });
}

TEST(Keyboard, EscWithAMoveMakesTheMoveThenGivesTheDisplayBack)
{
    InFreshProcess([] {
        StartWithDisplay();
        Hold({VK_RIGHT});
        PollAt({1000});
        // Right was armed at 1000, so at 1071 its move falls due in the same frame that first sees
        // Esc. The move must be made before the poll gives up the display and returns FALSE.
        Hold({VK_ESCAPE});
        SetClock(1071);
        EXPECT_FALSE(PollKeyboard());
        EXPECT_EQ(g_nPieceX, 280);
        EXPECT_EQ(g_pDirectDraw, nullptr);
        EXPECT_EQ(g_pDDSFront, nullptr);
        EXPECT_FALSE(headless::ModeSet());
        // One restore, so the display mode is given back once and not a second time on the way
        // out.
        EXPECT_EQ(headless::ModeRestores(), 1);
        EXPECT_TRUE(headless::MessageBoxes().empty());
    });
}

// Neither end flag stops the keys. The three gates are separate, so a single frame moves right to
// 280, pushes up to 262 and turns to 1, and the push still scores: 100000001 + 200000 = 100200001.
TEST(Keyboard, KeysActWhileTheGameIsOverOrWon)
{
    const struct { BOOL bOver, bWon; } kEnds[] = {{TRUE, FALSE}, {FALSE, TRUE}, {TRUE, TRUE}};
    InFreshProcess([&] {
        harness::FreshStart();
        for (const auto& c : kEnds) {
            SCOPED_TRACE(testing::Message() << c.bOver << c.bWon);
            StartPlaying();
            g_nPieceType = 7;
            g_bGameOver = c.bOver;
            g_bCleared = c.bWon;
            g_nScore = 100000001;
            Hold({VK_RIGHT, VK_UP, VK_SPACE});
            PollAt({1000, 1071});
            EXPECT_EQ(g_nPieceX, 280);
            EXPECT_EQ(g_nPieceY, 262);
            EXPECT_EQ(g_nPieceRot, 1);
            EXPECT_EQ(g_nScore, 100200001);
            Release({VK_RIGHT, VK_UP, VK_SPACE});
        }
    });
}
