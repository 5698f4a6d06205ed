// A key that goes down and up between two frames (a quick tap, an on-screen keyboard, a slow frame)
// counts as held for one frame.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>

#include "headless/headless.h"
#include "support/fresh_start.h"
#include "support/game_harness.h"

#include "game/game.h"
#include "game/keyboard.h"

using namespace harness;

namespace {

void Tap(headless::Script& s, uint64_t frame, int vk)
{
    s.AtFrame(frame).Hold(vk).Release(vk);
}

int s_nChecks;

}  // namespace

TEST(QuickTap, EscTappedBetweenTwoFramesEndsTheGame)
{
    const TestPictures pictures;
    InFreshProcess([] {
        headless::Script s;
        s.Limits(UINT64_MAX, 200);
        Tap(s, 10, VK_ESCAPE);
        EXPECT_EQ(PlayScript(s), 0);
        EXPECT_EQ(headless::Presents(), 10u) << "the frame after the tap quits";
        EXPECT_EQ(headless::ModeRestores(), 1);
        EXPECT_TRUE(headless::MessageBoxes().empty());
    });
}

TEST(QuickTap, RTappedStartsOneNewGame)
{
    const TestPictures pictures;
    InFreshProcess([] {
        s_nChecks = 0;
        headless::Script s;
        s.AtFrame(5).Call([] {
            g_bGameOver = TRUE;
            g_nScore = 123;
        });
        Tap(s, 5, 'R');
        s.AtFrame(6).Call([] {
            EXPECT_FALSE(g_bGameOver);
            EXPECT_EQ(g_nScore, 0);
            EXPECT_EQ(headless::Frames().back().Pixel(10, 400), kBackground) << "no end picture";
            // Held for one frame only: the next frame starts no other game.
            g_nScore = 55;
            s_nChecks++;
        });
        s.AtFrame(8).Call([] {
            EXPECT_EQ(g_nScore, 55);
            s_nChecks++;
        });
        s.AtFrame(8).Hold(VK_ESCAPE);
        EXPECT_EQ(PlayScript(s), 0);
        EXPECT_EQ(s_nChecks, 2);
    });
}

TEST(QuickTap, ATapArmsRightAndTheNextTapMovesThePiece)
{
    const TestPictures pictures;
    InFreshProcess([] {
        s_nChecks = 0;
        headless::Script s;
        Tap(s, 5, VK_RIGHT);
        s.AtFrame(6).Call([] {
            EXPECT_TRUE(g_bRightArmed);
            EXPECT_EQ(g_nPieceX, 264) << "the first frame that sees the key only arms it";
            s_nChecks++;
        });
        // Seven frames of 16 ms: more than the move delay since the arming.
        Tap(s, 12, VK_RIGHT);
        s.AtFrame(13).Call([] {
            EXPECT_EQ(g_nPieceX, 280);
            s_nChecks++;
        });
        s.AtFrame(20).Call([] {
            EXPECT_EQ(g_nPieceX, 280) << "a tap moves once";
            s_nChecks++;
        });
        s.AtFrame(20).Hold(VK_ESCAPE);
        EXPECT_EQ(PlayScript(s), 0);
        EXPECT_EQ(s_nChecks, 3);
    });
}

TEST(QuickTap, TheTapReadsAsHeldOnceAndTheToggleBitAsUsual)
{
    const TestPictures pictures;
    InFreshProcess([] {
        harness::FreshStart();
        s_nChecks = 0;
        headless::Script s;
        s.AtFrame(3).Call([] {
            // Two taps since the last read: held once, toggled twice.
            headless::Script taps;
            taps.Limits(UINT64_MAX, UINT64_MAX);
            taps.AtMs(0).Hold('J').Release('J').Hold('J').Release('J').Hold('K').Release('K');
            headless::SetScript(taps);
            PumpMessages();
            constexpr int kJ = 'J', kK = 'K';  // the keys' codes, as ints
            BYTE ab[256];
            ASSERT_TRUE(GetKeyboardState(ab));
            EXPECT_EQ(ab[kJ], 0x80);
            EXPECT_EQ(ab[kK], 0x81);
            ASSERT_TRUE(GetKeyboardState(ab));
            EXPECT_EQ(ab[kJ], 0x00);
            EXPECT_EQ(ab[kK], 0x01);
            // A failed read delivers nothing, so the tap waits for the next one.
            headless::Script again;
            again.Limits(UINT64_MAX, UINT64_MAX);
            again.AtMs(0).Hold('J').Release('J');
            headless::SetScript(again);
            PumpMessages();
            plat::ArmFault({"GetKeyboardState", "", FALSE, 0, 1});
            EXPECT_FALSE(GetKeyboardState(ab));
            ASSERT_TRUE(GetKeyboardState(ab));
            EXPECT_EQ(ab[kJ], 0x81);
            s_nChecks++;
            headless::Script end;
            end.AtMs(0).Hold(VK_ESCAPE);
            headless::SetScript(end);
        });
        headless::SetScript(s);

        EXPECT_EQ(RunWinMain(), 0);
        EXPECT_EQ(s_nChecks, 1);
    });
}
