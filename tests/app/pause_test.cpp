// Pause as a player uses it: P or Pause pressed while a game runs, the whole program run by WinMain
// on the headless backend.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "headless/headless.h"
#include "support/fresh_start.h"
#include "support/game_harness.h"
#include "support/glyphs.h"

#include "display/display.h"
#include "game/game.h"
#include "game/pause.h"
#include "game/scores.h"
#include "render/text.h"

using namespace harness;

namespace {

// What the scripted moments saw, for the checks after the run.
struct Seen {
    uint64_t presents = 0;
    uint64_t waits = 0;
    int      pieceX = 0;
    int      pieceY = 0;
    int      pieceRot = 0;
    int      score = 0;
    BOOL     paused = FALSE;
    DWORD    lastFall = 0;
    int      flipsShown = 0;
};
Seen s_atPause, s_later, s_atResume;
int  s_nCalls;

std::function<void()> Note(Seen& seen)
{
    return [&seen] {
        ++s_nCalls;
        seen = {headless::Presents(), headless::Waits(), g_nPieceX,  g_nPieceY, g_nPieceRot,
                g_nScore,            g_bPaused,         g_dwLastFall, g_nFlipsShown};
    };
}

// A press: down, and up again a little later.
void Press(headless::Script& s, uint64_t ms, int vk)
{
    s.AtMs(ms).Hold(vk);
    s.AtMs(ms + 30).Release(vk);
}

struct PauseCase {
    const char* name;
    std::function<void(headless::Script&)> script;     // the moves after the game has run 1 s
    std::function<void(int exitCode)>      check;
};

// The pause begins at 1000 ms with P, and is noted at 1100 ms.
void PauseAtOneSecond(headless::Script& s, int vk = 'P')
{
    Press(s, 1000, vk);
    s.AtMs(1100).Call(Note(s_atPause));
}

PauseCase HeldThroughPause(const char* name, int vk)
{
    return {name,
            [vk](headless::Script& s) {
                s.AtMs(1000).Hold(vk);
                // Paused a frame or two after the key armed, well inside its delay.
                Press(s, 1020, 'P');
                s.AtMs(1100).Call(Note(s_atPause));
                Press(s, 5000, 'P');
                s.AtMs(5010).Call(Note(s_atResume));
                s.AtMs(5100).Hold(VK_ESCAPE);
            },
            [](int) {
                ASSERT_TRUE(s_atPause.paused);
                ASSERT_FALSE(s_atResume.paused);
                EXPECT_EQ(s_atResume.presents, s_atPause.presents + 1) << "one frame back";
                EXPECT_EQ(s_atResume.pieceX, s_atPause.pieceX);
                EXPECT_EQ(s_atResume.pieceY, s_atPause.pieceY);
                EXPECT_EQ(s_atResume.pieceRot, s_atPause.pieceRot);
            }};
}

const PauseCase kCases[] = {
    {"P pauses, nothing runs, P plays on",
     [](headless::Script& s) {
         PauseAtOneSecond(s);
         s.AtMs(5000).Call(Note(s_later));
         Press(s, 5100, 'P');
         s.AtMs(5300).Call(Note(s_atResume));
         s.AtMs(5400).Hold(VK_ESCAPE);
     },
     [](int exitCode) {
         EXPECT_EQ(exitCode, 0);
         EXPECT_TRUE(s_atPause.paused);
         EXPECT_EQ(s_later.presents, s_atPause.presents) << "no frame while paused";
         EXPECT_GT(s_later.waits, s_atPause.waits) << "asleep while paused";
         EXPECT_EQ(s_later.pieceY, s_atPause.pieceY);
         EXPECT_FALSE(s_atResume.paused);
         EXPECT_GT(s_atResume.presents, s_later.presents) << "frames again once resumed";
     }},
    {"the Pause key does the same",
     [](headless::Script& s) {
         PauseAtOneSecond(s, VK_PAUSE);
         Press(s, 3000, VK_PAUSE);
         s.AtMs(3200).Call(Note(s_atResume));
         s.AtMs(3300).Hold(VK_ESCAPE);
     },
     [](int) {
         EXPECT_TRUE(s_atPause.paused);
         EXPECT_FALSE(s_atResume.paused);
     }},
    {"a long pause: the piece does not jump on resume",
     [](headless::Script& s) {
         PauseAtOneSecond(s);
         Press(s, 300000, 'P');
         // Just after the resume: the fall timer counts on from where the pause found it.
         s.AtMs(300100).Call(Note(s_atResume));
         s.AtMs(300100).Hold(VK_ESCAPE);
     },
     [](int) {
         EXPECT_EQ(s_atResume.pieceY, s_atPause.pieceY) << "no rise on the first frame back";
         EXPECT_GE(s_atResume.lastFall - s_atPause.lastFall, 298000u) << "the fall timer moved on by the pause";
     }},
    // A key held through a pause longer than its delay: its timer counts on from where the pause
    // found it, so the first frame back does not act on it.
    HeldThroughPause("Right", VK_RIGHT),
    HeldThroughPause("Left", VK_LEFT),
    HeldThroughPause("Up", VK_UP),
    HeldThroughPause("turn", VK_SPACE),
    {"the first frame rate after a pause counts a whole second of play",
     [](headless::Script& s) {
         PauseAtOneSecond(s);
         Press(s, 5000, 'P');
         s.AtMs(5010).Call(Note(s_atResume));
         s.AtMs(6100).Call(Note(s_later));
         s.AtMs(6200).Hold(VK_ESCAPE);
     },
     [](int) {
         // 16 ms a frame: 62 or 63 flips in any whole second.
         for (const Seen* seen : {&s_atResume, &s_later}) {
             EXPECT_GE(seen->flipsShown, 61);
             EXPECT_LE(seen->flipsShown, 64);
         }
     }},
    {"Esc while paused ends the program at once",
     [](headless::Script& s) {
         PauseAtOneSecond(s);
         s.AtMs(2000).Hold(VK_ESCAPE);
     },
     [](int exitCode) {
         EXPECT_EQ(exitCode, 0);
         EXPECT_EQ(headless::Presents(), s_atPause.presents) << "no frame after the pause";
         EXPECT_EQ(g_pDirectDraw, nullptr);
         EXPECT_EQ(headless::ModeRestores(), 1);
         EXPECT_TRUE(headless::MessageBoxes().empty());
     }},
    {"closing the window while paused ends the program, its score kept",
     [](headless::Script& s) {
         s.AtMs(500).Hold(VK_UP);
         s.AtMs(900).Release(VK_UP);
         PauseAtOneSecond(s);
         s.AtMs(2000).Close();
     },
     [](int exitCode) {
         EXPECT_EQ(exitCode, 0);
         EXPECT_EQ(headless::Presents(), s_atPause.presents);
         EXPECT_FALSE(headless::WindowOpen());
         ASSERT_EQ(g_nScoreCount, 1);
         EXPECT_EQ(g_aScores[0].nScore, s_atPause.score);
     }},
    {"R while paused starts a new game and plays on",
     [](headless::Script& s) {
         s.AtMs(500).Hold(VK_UP);
         s.AtMs(900).Release(VK_UP);
         PauseAtOneSecond(s);
         Press(s, 2000, 'R');
         s.AtMs(2200).Call(Note(s_atResume));
         s.AtMs(2300).Hold(VK_ESCAPE);
     },
     [](int) {
         EXPECT_GT(s_atPause.score, 0) << "the pushes scored";
         EXPECT_FALSE(s_atResume.paused);
         EXPECT_EQ(s_atResume.score, 0);
         EXPECT_GT(s_atResume.presents, s_atPause.presents);
         // As R in play does: the game left behind keeps its place in the table.
         ASSERT_GE(g_nScoreCount, 1);
         EXPECT_EQ(g_aScores[0].nScore, s_atPause.score);
     }},
    {"losing the focus while paused keeps the pause",
     [](headless::Script& s) {
         PauseAtOneSecond(s);
         s.AtMs(2000).Deactivate();
         s.AtMs(3000).Activate();
         s.AtMs(4000).Call(Note(s_later));
         s.AtMs(4100).Hold(VK_ESCAPE);
     },
     [](int) {
         EXPECT_TRUE(s_later.paused);
         EXPECT_EQ(s_later.pieceY, s_atPause.pieceY);
         // Back in front: the paused frame once more, and nothing after it.
         EXPECT_EQ(s_later.presents, s_atPause.presents + 1);
     }},
};

}  // namespace

TEST(Pause, WhatThePlayerDoes)
{
    for (const PauseCase& c : kCases) {
        SCOPED_TRACE(c.name);
        InFreshProcess([&] {
            harness::FreshStart();
            EnterTestPictures();
            s_nCalls = 0;
            s_atPause = s_later = s_atResume = Seen{};
            headless::Script s;
            c.script(s);
            headless::SetScript(s);
            const int exitCode = RunWinMain();
            c.check(exitCode);
        });
    }
}

TEST(Pause, TheFrameStaysAsItWasWithTheWordsOverTheWell)
{
    InFreshProcess([] {
        harness::FreshStart();
        EnterTestPictures();
        headless::CaptureFrames(true, 0);
        headless::Script s;
        Press(s, 1000, 'P');
        s.AtMs(1100).Call(Note(s_atPause));
        s.AtMs(2000).Hold(VK_ESCAPE);
        headless::SetScript(s);
        ASSERT_EQ(RunWinMain(), 0);

        const auto& frames = headless::Frames();
        ASSERT_GE(frames.size(), 2u);
        const headless::Frame& before = frames[frames.size() - 2];
        const headless::Frame& paused = frames.back();
        // The words stand in a blue band over the well, yellow as the numbers are.
        int yellow = 0, blue = 0, changedOutside = 0;
        for (int y = 0; y < 480; y++)
            for (int x = 0; x < 640; x++) {
                const bool inBand = x >= 186 && x < 374 && y >= 174 && y < 222;
                const uint32_t p = paused.Pixel(x, y);
                if (inBand) {
                    yellow += p == kYellow;
                    blue += p == kBlue;
                } else if (p != before.Pixel(x, y) && !(x >= 30 && x < 110 && y >= 30 && y < 46)) {
                    changedOutside++;  // the frame rate's digits may change; nothing else may
                }
            }
        // "PAUSED — P to play on", each glyph whole at 1x: yellow ink on the blue.
        EXPECT_TRUE(support::TextAt(paused, 194, 190, "PAUSED", support::TextColours{kYellow, kBlue}));
        EXPECT_TRUE(support::TextAt(paused, 270, 190, "P to play on", support::TextColours{kYellow, kBlue}));
        for (int x = 250; x < 262; x++) {
            EXPECT_EQ(paused.Pixel(x, 198), kYellow) << "the dash at " << x;
            EXPECT_EQ(paused.Pixel(x, 197), kBlue) << "the dash at " << x;
        }
        EXPECT_GT(yellow, 300) << "the words are there";
        EXPECT_GT(blue, 4000) << "on their band";
        EXPECT_EQ(changedOutside, 0) << "the rest of the frame is the one before the pause";
    });
}
