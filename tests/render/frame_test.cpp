#include <gtest/gtest.h>

#include <windows.h>
#include <ddraw.h>

#include <stdint.h>
#include <string.h>

#include <vector>

#include "core/testing/testing.h"
#include "display/display_fixture.h"
#include "headless/headless.h"
#include "support/fresh_start.h"
#include "support/game_harness.h"

#include "app/winmain.h"
#include "display/display.h"
#include "game/board.h"
#include "game/fixture.h"
#include "game/game.h"
#include "render/frame.h"

using namespace harness;

namespace {

// The game up on the solid-colour pictures, a square at the entry position and a fall step far
// off, so that a frame shows only what a test set.
void StartWithASquare()
{
    StartOnTestPictures();
    InitGame();
    headless::SetFrameStep(0);
    StartPlayingAt(headless::Now());
    g_nNextType = 5;
    g_bBoardDirty = TRUE;
}

// The pixels of the 640 x 480 cache that hold `index`, counted inside and outside the well.
struct Census { int inWell = 0, outside = 0; };
Census CountIndex(const std::vector<uint8_t>& v, int index)
{
    Census c;
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++)
            if (v[size_t(y) * 640 + x] == index)
                (x >= 200 && x < 360 && y >= 70 && y < 326 ? c.inWell : c.outside)++;
    return c;
}

void FillBoard()
{
    for (int c = 0; c < 10; c++)
        for (int r = 0; r < 16; r++)
            g_Board[c][r] = 1;
}

const headless::Frame& LastFrame()
{
    return headless::Frames().back();
}

}  // namespace

TEST(Frame, AnEmptyDirtyBoardRebuildsTheCacheFromTheBackgroundAlone)
{
    InFreshProcess([] {
        StartWithASquare();
        // Blocks left in the cache by an earlier board must not survive the rebuild.
        FillBoard();
        DrawPlayfield();
        ASSERT_EQ(CountIndex(dtest::Pixels(g_pDDSOne), PaletteIndexOf(kBlock)).inWell, 160 * 256);

        ClearBoard();
        g_bBoardDirty = TRUE;
        DrawPlayfield();
        EXPECT_FALSE(g_bBoardDirty);
        const Census bg = CountIndex(dtest::Pixels(g_pDDSOne), PaletteIndexOf(kBackground));
        EXPECT_EQ(bg.inWell + bg.outside, 640 * 480);
    });
}

TEST(Frame, AFullBoardDrawsAllOneHundredSixtyBlocksInTheRebuild)
{
    InFreshProcess([] {
        StartWithASquare();
        FillBoard();
        plat::RecordCalls(true);
        DrawPlayfield();
        plat::RecordCalls(false);
        // Background, 160 cells, then the two pieces; the cache takes one copy.
        EXPECT_EQ(plat::CallCount("Blt", "backbuffer"), 1 + 160 + 8);
        const Census block = CountIndex(dtest::Pixels(g_pDDSOne), PaletteIndexOf(kBlock));
        EXPECT_EQ(block.inWell, 160 * 256);
        EXPECT_EQ(block.outside, 0) << "the pieces are not part of the cache";
    });
}

TEST(Frame, ACleanBoardFrameCopiesTheCacheAndDrawsOnlyTheTwoPieces)
{
    InFreshProcess([] {
        StartWithASquare();
        FrameStep();
        ASSERT_FALSE(g_bBoardDirty);

        // A cell the cache does not know of, and a mark in the cache the board does not know of.
        g_Board[0][0] = 1;
        RECT rcMark = {0, 0, 16, 16};
        RECT rcAt = {600, 400, 616, 416};
        ASSERT_EQ(g_pDDSOne->Blt(&rcAt, g_pDDSBlock, &rcMark, DDBLT_WAIT, NULL), DD_OK);

        plat::RecordCalls(true);
        FrameStep();
        plat::RecordCalls(false);
        EXPECT_EQ(plat::CallCount("Blt", "backbuffer"), 1 + 4 + 4);
        EXPECT_EQ(LastFrame().Pixel(608, 408), kBlock);
        EXPECT_EQ(LastFrame().Pixel(208, 78), kBackground);
        EXPECT_EQ(LastFrame().Pixel(264, 278), kBlock) << "the current piece";
    });
}

TEST(Frame, ThePreviewOfABarStandingCoversItsFourCells)
{
    InFreshProcess([] {
        StartWithASquare();
        g_nNextType = 1;
        g_nNextRot = 1;
        FrameStep();
        const headless::Frame& f = LastFrame();
        // Left of the well only the preview is made of blocks.
        int nInside = 0, nOutside = 0;
        for (int y = 0; y < 480; y++)
            for (int x = 0; x < 200; x++)
                if (f.Pixel(x, y) == kBlock)
                    (x >= 100 && x <= 115 && y >= 134 && y <= 197 ? nInside : nOutside)++;
        EXPECT_EQ(nInside, 16 * 64);
        EXPECT_EQ(nOutside, 0);
    });
}

TEST(Frame, TheGameOverPictureReplacesTheBoardInTheFrameTheGameEnds)
{
    InFreshProcess([] {
        StartWithASquare();
        // Rows 0-12 filled but for the last column: the square cannot rise, settles, and the next
        // square finds its cells taken.
        for (int r = 0; r <= 12; r++)
            for (int c = 0; c < 9; c++)
                g_Board[c][r] = 1;
        FrameStep();
        ASSERT_FALSE(g_bGameOver);

        headless::AdvanceTicks(801);
        FrameStep();
        EXPECT_TRUE(g_bGameOver);
        const headless::Frame& f = LastFrame();
        for (int y = 0; y < 480; y += 8)
            for (int x = 120; x < 640; x += 8)
                ASSERT_EQ(f.Pixel(x, y), kGameOver) << x << "," << y;
        // The square that did not fit is never shown.
        for (int y = 278; y < 310; y++)
            for (int x = 264; x < 296; x++)
                ASSERT_EQ(f.Pixel(x, y), kGameOver) << x << "," << y;
    });
}

TEST(Frame, TheWinPictureWinsOverGameOverAndHidesOnlyTheScore)
{
    struct EndCase { BOOL bOver; int nScore; uint32_t picture; bool scoreShown; };
    const EndCase kCases[] = {
        {FALSE, 100000001, kClear, false},
        {TRUE, 100000001, kClear, false},
        {TRUE, 100000000, kGameOver, true},
    };
    for (const auto& c : kCases) {
        InFreshProcess([&] {
            StartWithASquare();
            g_bGameOver = c.bOver;
            g_nScore = c.nScore;
            FrameStep();
            const headless::Frame& f = LastFrame();
            EXPECT_EQ(f.Pixel(300, 200), c.picture);
            bool bScoreText = false, bRateText = false;
            for (int y = 0; y < 16; y++)
                for (int x = 0; x < 8 * 9; x++) {
                    bScoreText |= f.Pixel(30 + x, 100 + y) == kBlue;
                    bRateText |= f.Pixel(30 + x, 30 + y) == kBlue;
                }
            EXPECT_EQ(bScoreText, c.scoreShown);
            EXPECT_TRUE(bRateText);
        });
    }
}

TEST(Frame, AFullRowShowsForOneFrameAndIsGoneTheNext)
{
    InFreshProcess([] {
        StartWithASquare();
        // Row 0 lacks only the two cells that a square settling at the top fills.
        for (int c = 0; c < 10; c++)
            g_Board[c][0] = (c == 4 || c == 5) ? 0 : 1;
        g_nPieceY = 70;
        headless::AdvanceTicks(801);

        FrameStep();
        const headless::Frame& full = LastFrame();
        for (int c = 0; c < 10; c++)
            EXPECT_EQ(full.Pixel(200 + 16 * c + 8, 78), kBlock) << "column " << c;
        EXPECT_EQ(g_nScore, 1000000);

        FrameStep();
        const headless::Frame& after = LastFrame();
        // The square's lower half moved up into row 0; the rest of the row is gone.
        for (int c = 0; c < 10; c++)
            EXPECT_EQ(after.Pixel(200 + 16 * c + 8, 78), (c == 4 || c == 5) ? kBlock : kBackground)
                << "column " << c;
        EXPECT_EQ(after.Pixel(200 + 16 * 4 + 8, 94), kBackground);
    });
}
