// One release that fails while the game runs costs at most that frame: the picture goes on.
#include <gtest/gtest.h>

#include <windows.h>
#include <ddraw.h>

#include <filesystem>
#include <string>

#include "headless/headless.h"
#include "support/fresh_start.h"
#include "support/game_harness.h"

#include "game/board.h"
#include "game/game.h"

using namespace harness;

namespace {

int s_nChecks;
uint32_t s_expected;

// The frame shows the picture of the state, the board as it is now (its first cell emptied again)
// and the score box, drawn through a DC.
void ExpectDrawn(const headless::Frame& f, uint32_t picture)
{
    EXPECT_EQ(f.Pixel(300, 200), picture);
    EXPECT_EQ(f.Pixel(208, 78), picture);
    bool bScoreText = false;
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 8; x++)
            bScoreText |= f.Pixel(30 + x, 100 + y) == kBlue;
    EXPECT_TRUE(bScoreText);
}

}  // namespace

TEST(ReleaseFailure, OneFailedReleaseDCOrUnlockDoesNotFreezeThePicture)
{
    // Surfaces are named in the order start-up makes them: offscreen1 the board cache, then
    // back.bmp, clear.bmp, block.bmp and gameover.bmp.
    const struct {
        const char* what;
        plat::Fault fault;
        bool atStartUp;  // else armed at frame 10, before the text of frame 11
        bool restart;    // R held at frame 10: the pictures are read again through their DCs
        bool gameOver;   // the end picture is shown from frame 12
    } kCases[] = {
        {"the score's DC", {"ReleaseDC", "backbuffer", DDERR_GENERIC, 0, 1}, false, false, false},
        {"the background's DC on R", {"ReleaseDC", "offscreen2", DDERR_GENERIC, 0, 1}, false, true, false},
        {"the back buffer's colour-key lock", {"Unlock", "backbuffer", DDERR_GENERIC, 0, 1}, true, false, false},
        {"the end picture's colour-key lock", {"Unlock", "offscreen5", DDERR_GENERIC, 0, 1}, true, false, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        // A frozen picture means no more frames: the child would wait for frame 13 for ever.
        const TestPictures pictures;
        InFreshProcess([&c] {
            harness::FreshStart();
            s_nChecks = 0;
            s_expected = c.gameOver ? kGameOver : kBackground;
            headless::Script s;
            if (c.atStartUp)
                plat::ArmFault(c.fault);
            else
                s.AtFrame(10).Call([&c] { plat::ArmFault(c.fault); });
            if (c.restart) {
                s.AtFrame(10).Hold('R');
                s.AtFrame(11).Release('R');
            }
            // A block shown, then gone: only a board cache built afresh shows it gone.
            s.AtFrame(5).Call([] {
                g_Board[0][0] = 1;
                g_bBoardDirty = TRUE;
            });
            s.AtFrame(11).Call([] {
                g_Board[0][0] = 0;
                g_bBoardDirty = TRUE;
            });
            if (c.gameOver)
                s.AtFrame(11).Call([] { g_bGameOver = TRUE; });
            for (uint64_t frame : {13, 14}) {
                s.AtFrame(frame).Call([] {
                    ExpectDrawn(headless::Frames().back(), s_expected);
                    s_nChecks++;
                });
            }
            s.AtFrame(14).Hold(VK_ESCAPE);
            headless::SetScript(s);

            EXPECT_EQ(RunWinMain(), 0);
            EXPECT_EQ(s_nChecks, 2);
            EXPECT_TRUE(headless::MessageBoxes().empty());
        }, 10);
    }
}
