/*
 * Checks the two numbers drawn over the playing picture, the frame rate at (30, 30) and the score
 * at (30, 100), by reading pixels back from finished frames. Each test starts the game at a chosen
 * clock value, sets game state through globals, steps a frame and looks at the last one. The
 * helpers go from coarse to exact: first which colours fill a character cell, then whether the
 * pixels match the glyphs. The frame rate's counting window is also tested by its three globals
 * alone, without looking at pixels.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <ddraw.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "core/testing/testing.h"
#include "headless/headless.h"
#include "support/fresh_start.h"
#include "support/game_harness.h"
#include "support/glyphs.h"

#include "app/winmain.h"
#include "display/display.h"
#include "game/board.h"
#include "game/game.h"
#include "render/frame.h"
#include "render/text.h"

using namespace harness;

namespace {

// The clock value has to be given before InitGame, as the tests expect the first counting window
// to begin at dwStart.
void StartTheGame(DWORD dwStart)
{
    StartOnTestPictures(dwStart);
    InitGame();
}

// Needs at least one frame to have been shown, since back() on an empty list is undefined.
const headless::Frame& LastFrame()
{
    return headless::Frames().back();
}

// The pixels of the text cells at (x, y), `cells` characters of 8 x 16.
std::vector<uint32_t> Cells(const headless::Frame& f, int x, int y, int cells)
{
    std::vector<uint32_t> v;
    for (int dy = 0; dy < 16; dy++)
        for (int dx = 0; dx < 8 * cells; dx++)
            v.push_back(f.Pixel(x + dx, y + dy));
    return v;
}

// An exact match on either colour, so it can tell text from background only where the picture
// behind has neither of them.
bool IsTextColour(uint32_t rgb)
{
    return rgb == kYellow || rgb == kBlue;
}

// `cells` characters of yellow on blue at (x, y), each with both colours, and nothing of them
// just right of the last one.
void ExpectNumberAt(const headless::Frame& f, int x, int y, int cells)
{
    // A cell of 8 x 16 has 128 pixels, and yellow and blue must add up to all of them. Needing
    // some of each rules out a blank or solid cell.
    for (int i = 0; i < cells; i++) {
        int nYellow = 0, nBlue = 0;
        for (uint32_t rgb : Cells(f, x + 8 * i, y, 1)) {
            nYellow += rgb == kYellow;
            nBlue += rgb == kBlue;
        }
        EXPECT_EQ(nYellow + nBlue, 8 * 16) << "cell " << i << " at " << x << "," << y;
        EXPECT_GT(nYellow, 0) << "cell " << i << " at " << x << "," << y;
        EXPECT_GT(nBlue, 0) << "cell " << i << " at " << x << "," << y;
    }
    for (int dy = -1; dy <= 16; dy++)
        EXPECT_FALSE(IsTextColour(f.Pixel(x + 8 * cells, y + dy))) << "after the text at " << x << "," << y;
    // The rows just above and just below the text must be free of its colours too.
    for (int dx = 0; dx < 8 * cells; dx++) {
        EXPECT_FALSE(IsTextColour(f.Pixel(x + dx, y - 1)));
        EXPECT_FALSE(IsTextColour(f.Pixel(x + dx, y + 16)));
    }
}

// `text` drawn at (x, y) as the font draws it: yellow where its glyph has a pixel, blue elsewhere.
void ExpectTextAt(const headless::Frame& f, int x, int y, const std::string& text)
{
    EXPECT_TRUE(support::TextAt(f, x, y, text, support::TextColours{kYellow, kBlue}));
}

}  // namespace

TEST(Text, NumbersAreYellowOnBlueAtTheirPlaces)
{
    // The minus sign takes a cell of its own, so -7 needs two.
    const struct { int nScore; int cells; } kScores[] = {
        {0, 1}, {7, 1}, {16000000, 8}, {-7, 2},
    };
    InFreshProcess([&] {
        StartTheGame(50000);
        for (const auto& c : kScores) {
            SCOPED_TRACE(c.nScore);
            g_nScore = c.nScore;
            FrameStep();
            ExpectNumberAt(LastFrame(), 30, 100, c.cells);
            ExpectNumberAt(LastFrame(), 30, 30, 1);
            ExpectTextAt(LastFrame(), 30, 100, std::to_string(c.nScore));
            ExpectTextAt(LastFrame(), 30, 30, "0");
        }
        // Different numbers, different pictures: 0 and 7 are told apart.
        g_nScore = 0;
        FrameStep();
        // Cells copies the pixels out, so this picture can still be compared after the next frame
        // is drawn.
        const std::vector<uint32_t> zero = Cells(LastFrame(), 30, 100, 1);
        g_nScore = 7;
        FrameStep();
        EXPECT_NE(Cells(LastFrame(), 30, 100, 1), zero);
    });
}

TEST(Text, TheFirstFrameShowsZeroAndTheFirstCountComesAfterJustOverASecond)
{
    InFreshProcess([] {
        StartTheGame(50000);
        headless::SetFrameStep(16);
        FrameStep();
        EXPECT_EQ(g_dwFlipWindowStart, 50000u);
        EXPECT_EQ(g_nFlipsShown, 0);
        // Score 0 and frame rate 0 are the same picture.
        EXPECT_EQ(Cells(LastFrame(), 30, 30, 1), Cells(LastFrame(), 30, 100, 1));

        // Frame k reads the clock at 50000 + 16k; 16 * 63 = 1008 is the first past 1000.
        for (int k = 1; k < 63; k++) {
            FrameStep();
            ASSERT_EQ(g_nFlipsShown, 0) << "frame " << k;
        }
        // This is frame 63, at 51008. It shows 63, the flips of frames 0 to 62, so its own flip is
        // not in the count.
        FrameStep();
        EXPECT_EQ(g_nFlipsShown, 63);
        ExpectNumberAt(LastFrame(), 30, 30, 2);
        ExpectTextAt(LastFrame(), 30, 30, "63");
    });
}

TEST(Text, TheCountingWindowClosesOnlyAfterMoreThan1000Ms)
{
    // 0xFFFFFC18 is 1000 below the wrap to 0, so tick 0 is 1000 ms later and tick 1 is 1001 ms
    // later; the unsigned difference stays right across the wrap.
    const struct { DWORD dwStart, dwNow; bool closes; bool failDC; } kCases[] = {
        {10000, 11000, false, false},
        {10000, 11001, true, false},
        {0xFFFFFC18u, 0, false, false},  // across the wrap: 1000
        {0xFFFFFC18u, 1, true, false},   // 1001
        {10000, 11001, true, true},      // no device context: the count goes on all the same
    };
    InFreshProcess([&] {
        StartTheGame(50000);
        for (const auto& c : kCases) {
            SCOPED_TRACE(testing::Message() << c.dwStart << " -> " << c.dwNow);
            plat::ClearFaults();
            if (c.failDC)
                plat::ArmFault({"GetDC", "backbuffer", E_FAIL, 0, -1});
            g_dwFlipWindowStart = c.dwStart;
            g_nFlipCount = 42;
            g_nFlipsShown = 7;
            headless::SetTicks(c.dwNow);
            // Called directly rather than through FrameStep, so no flip adds to the 42 set above.
            DrawFrameRate();
            EXPECT_EQ(g_nFlipsShown, c.closes ? 42 : 7);
            EXPECT_EQ(g_nFlipCount, c.closes ? 0 : 42);
            EXPECT_EQ(g_dwFlipWindowStart, c.closes ? c.dwNow : c.dwStart);
        }
    });
}

TEST(Text, ABackBufferWithoutADeviceContextGetsNoTextThatFrame)
{
    InFreshProcess([] {
        StartTheGame(50000);
        plat::ArmFault({"GetDC", "backbuffer", E_FAIL, 0, 2});
        FrameStep();
        for (uint32_t rgb : Cells(LastFrame(), 30, 30, 1))
            ASSERT_FALSE(IsTextColour(rgb));
        for (uint32_t rgb : Cells(LastFrame(), 30, 100, 1))
            ASSERT_FALSE(IsTextColour(rgb));
        // The fault is not cleared by hand: it must be used up by the frame before, and the text
        // returns by itself.
        FrameStep();
        ExpectNumberAt(LastFrame(), 30, 100, 1);
        ExpectTextAt(LastFrame(), 30, 100, "0");
    });
}
