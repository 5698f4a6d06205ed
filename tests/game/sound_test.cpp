// What a player hears: each event of the game plays its effect at the frame it happens, once;
// moves that are not made, and play behind an end picture, are silent; pause and resume are heard;
// M turns it all off and on.
#include <gtest/gtest.h>

#include <windows.h>

#include <initializer_list>
#include <regex>
#include <string>
#include <vector>

#include "core/launch/options.h"
#include "core/testing/testing.h"
#include "headless/headless.h"
#include "support/fresh_start.h"
#include "support/game_harness.h"
#include "support/sounds.h"

#include "app/winmain.h"
#include "display/display.h"
#include "game/fixture.h"
#include "game/game.h"
#include "game/keyboard.h"
#include "game/pause.h"
#include "game/sound.h"
#include "render/frame.h"

using namespace harness;

namespace {

// One pass of the main loop at tick t.
void FrameAt(DWORD t)
{
    SetClock(t);
    PumpMessages();
    ASSERT_TRUE(PollKeyboard());
    FrameStep();
}

// The display up on the test pictures with the game's sounds beside them, and a game under way.
void StartWithSounds()
{
    harness::FreshStart();
    CopySounds(EnterTestPictures());
    Keys({}, true);
    ASSERT_EQ(InitWindowAndDisplay(GetModuleHandleA(NULL), SW_SHOWDEFAULT), DD_OK);
    LoadSounds();
    InitGame();
}

const BoardPicture kEmpty = {
    "..........", "..........", "..........", "..........", "..........", "..........", "..........", "..........",
    "..........", "..........", "..........", "..........", "..........", "..........", "..........", ".........."};
// Rows at the top full but for column 4, where a standing bar at the top fills them.
const BoardPicture kOneGap = {
    "1111.11111", "..........", "..........", "..........", "..........", "..........", "..........", "..........",
    "..........", "..........", "..........", "..........", "..........", "..........", "..........", ".........."};
const BoardPicture kTwoGaps = {
    "1111.11111", "1111.11111", "..........", "..........", "..........", "..........", "..........", "..........",
    "..........", "..........", "..........", "..........", "..........", "..........", "..........", ".........."};
const BoardPicture kThreeGaps = {
    "1111.11111", "1111.11111", "1111.11111", "..........", "..........", "..........", "..........", "..........",
    "..........", "..........", "..........", "..........", "..........", "..........", "..........", ".........."};
const BoardPicture kFourGaps = {
    "1111.11111", "1111.11111", "1111.11111", "1111.11111", "..........", "..........", "..........", "..........",
    "..........", "..........", "..........", "..........", "..........", "..........", "..........", ".........."};
// Where pieces enter, taken: the next spawn does not fit.
const BoardPicture kEntryTaken = {
    "..........", "..........", "..........", "..........", "..........", "..........", "..........", "..........",
    "..........", "..........", "..........", "..........", "..........", "1111111111", "..........", ".........."};

struct SoundCase {
    const char*         name;
    const BoardPicture& board;
    int                 type, rot, x, y;  // the current piece
    int                 score;
    BOOL                over;
    std::vector<int>    keys;             // held from the first frame on
    std::vector<DWORD>  frames;           // ticks; the fall timer was last reset at 1000
    const char*         heard;
    DWORD               firstAt;          // tick of the first sound, when there is one
};

// The square enters at columns 4-5 of row 13; a standing bar at (264, 86) fills column 4 of rows 0-3.
const SoundCase kCases[] = {
    {"a move", kEmpty, 5, 0, 264, 278, 0, FALSE, {VK_RIGHT}, {1000, 1071}, "move", 1071},
    {"a turn", kEmpty, 2, 0, 264, 278, 0, FALSE, {VK_SPACE}, {1000, 1071}, "turn", 1071},
    {"a push up", kEmpty, 5, 0, 264, 278, 0, FALSE, {VK_UP}, {1000, 1071}, "push", 1071},
    {"a piece comes to rest", kEmpty, 5, 0, 264, 70, 0, FALSE, {}, {1000, 1801}, "rest", 1801},
    {"one row", kOneGap, 1, 1, 264, 86, 0, FALSE, {}, {1801}, "rest rows1", 1801},
    {"two rows", kTwoGaps, 1, 1, 264, 86, 0, FALSE, {}, {1801}, "rest rows2", 1801},
    {"three rows", kThreeGaps, 1, 1, 264, 86, 0, FALSE, {}, {1801}, "rest rows3", 1801},
    {"four rows", kFourGaps, 1, 1, 264, 86, 0, FALSE, {}, {1801}, "rest rows4", 1801},
    {"game over", kEntryTaken, 5, 0, 264, 70, 0, FALSE, {}, {1801}, "rest gameover", 1801},
    {"the win", kEmpty, 5, 0, 264, 278, 99900000, FALSE, {VK_UP}, {1000, 1071, 1100}, "push win", 1071},
    // Silence: nothing happened, or nobody can see it happen.
    {"a move into the wall", kEmpty, 5, 0, 328, 278, 0, FALSE, {VK_RIGHT}, {1000, 1071}, "", 0},
    {"a push against the top", kEmpty, 5, 0, 264, 70, 0, FALSE, {VK_UP}, {1000, 1071}, "", 0},
    {"keys behind the game-over picture", kEmpty, 5, 0, 264, 278, 0, TRUE, {VK_RIGHT, VK_UP, VK_SPACE},
     {1000, 1071}, "", 0},
    {"a spawn that fails again", kEntryTaken, 5, 0, 264, 70, 0, TRUE, {}, {1801}, "", 0},
    {"held, each move once", kEmpty, 5, 0, 200, 278, 0, FALSE, {VK_RIGHT}, {1000, 1071, 1072, 1143, 1144},
     "move move", 1071},
};

}  // namespace

TEST(Sound, EachEventOfAGamePlaysItsEffectAtItsFrameInOrder)
{
    InFreshProcess([] {
        StartWithSounds();
        std::string all;
        for (const SoundCase& c : kCases) {
            SCOPED_TRACE(c.name);
            Keys({VK_RIGHT, VK_LEFT, VK_UP, VK_SPACE}, false);
            StartPlayingAt(1000);
            SetBoard(c.board);
            g_bBoardDirty = TRUE;
            g_nPieceType = c.type;
            g_nPieceRot = c.rot;
            g_nPieceX = c.x;
            g_nPieceY = c.y;
            g_nScore = c.score;
            g_bGameOver = c.over;
            const size_t before = headless::Sounds().size();
            for (int vk : c.keys) Keys({vk}, true);
            for (DWORD t : c.frames) FrameAt(t);
            EXPECT_EQ(SoundsPlayed(before), c.heard);
            if (*c.heard) {
                ASSERT_GT(headless::Sounds().size(), before);
                EXPECT_EQ(headless::Sounds()[before].tick, c.firstAt);
            }
            if (*c.heard) all += all.empty() ? c.heard : std::string(" ") + c.heard;
        }
        // One game, one record: everything heard, in the order it happened.
        EXPECT_EQ(SoundsPlayed(), all);
        EXPECT_EQ(headless::AudioOpens(), 1);
        EXPECT_TRUE(plat::DebugLines().empty());
    });
}

TEST(Sound, MTurnsTheEffectsOffAndOnOncePerPress)
{
    InFreshProcess([] {
        StartWithSounds();
        StartPlayingAt(1000);
        Keys({'M'}, true);
        FrameAt(1000);
        FrameAt(1016);  // still held: no second toggle
        EXPECT_FALSE(g_bSoundOn);
        Keys({'M'}, false);
        Keys({VK_SPACE}, true);
        FrameAt(1030);
        FrameAt(1101);
        FrameAt(1102);
        FrameAt(1173);
        EXPECT_EQ(g_nPieceRot, 2) << "the turns were made";
        EXPECT_EQ(SoundsPlayed(), "");
        EXPECT_EQ(headless::AudioOpens(), 0) << "no sound, no output";

        Keys({'M'}, true);
        FrameAt(1174);
        Keys({'M'}, false);
        FrameAt(1175);
        FrameAt(1246);
        EXPECT_TRUE(g_bSoundOn);
        EXPECT_EQ(SoundsPlayed(), "turn");
    });
}

TEST(Sound, PauseAndResumeAreHeardAndMWorksWhilePaused)
{
    InFreshProcess([] {
        StartWithSounds();
        StartPlayingAt(1000);
        SetClock(1000);
        Keys({'P'}, true);
        Keys({'P'}, false);
        ASSERT_TRUE(g_bPaused);
        Keys({'M'}, true);
        Keys({'M'}, false);
        EXPECT_FALSE(g_bSoundOn) << "M acts on a press, paused or not";
        Keys({'M'}, true);
        Keys({'M'}, false);
        SetClock(5000);
        Keys({'P'}, true);
        Keys({'P'}, false);
        EXPECT_FALSE(g_bPaused);
        EXPECT_EQ(SoundsPlayed(), "pause resume");
        EXPECT_EQ(headless::Sounds()[1].tick, 5000u);
    });
}

TEST(Sound, StoppedWhenTurnedOff)
{
    InFreshProcess([] {
        StartWithSounds();
        StartPlayingAt(1000);
        Keys({VK_SPACE}, true);
        FrameAt(1000);
        FrameAt(1071);
        ASSERT_EQ(SoundsPlayed(), "turn");
        Keys({'M'}, true);
        FrameAt(1080);
        EXPECT_EQ(headless::SoundStops(), 1);
    });
}

// A whole game through WinMain, as a player starts it: what is heard comes from the game's own
// files, one per event; --mute keeps the same game silent.
TEST(Sound, AScriptedGameIsHeardAndAMutedOneIsNot)
{
    for (const bool mute : {false, true}) {
        SCOPED_TRACE(mute ? "muted" : "with sound");
        const TestPictures pictures;
        CopySounds(pictures.folder);
        InFreshProcess([mute] {
            harness::FreshStart();
            plat::LaunchSoundOptions().mute = mute;
            headless::Script s;
            s.Limits(UINT64_MAX, 400);
            s.AtFrame(1).Call([] {
                SetBoard(kFourGaps);
                g_bBoardDirty = TRUE;
                g_nPieceType = 1;
                g_nPieceRot = 0;
                g_nPieceX = 264;
                g_nPieceY = 278;
                g_nNextType = 5;
                g_nNextRot = 0;
            });
            // Turn the bar upright, move it left and back, push it up to the top, where it comes
            // to rest and fills four rows; the next piece goes on up while Up is held.
            s.AtFrame(2).Hold(VK_SPACE).AtFrame(10).Release(VK_SPACE);
            s.AtFrame(12).Hold(VK_LEFT).AtFrame(18).Release(VK_LEFT);
            s.AtFrame(20).Hold(VK_RIGHT).AtFrame(26).Release(VK_RIGHT);
            s.AtFrame(28).Hold(VK_UP).AtFrame(120).Release(VK_UP);
            s.AtFrame(399).Hold(VK_ESCAPE);
            headless::SetScript(s);
            EXPECT_EQ(RunWinMain(), 0);
            EXPECT_GT(g_nScore, 16000000) << "four rows were cleared";
            if (mute) {
                EXPECT_EQ(SoundsPlayed(), "");
                EXPECT_EQ(headless::AudioOpens(), 0);
            } else {
                EXPECT_TRUE(std::regex_match(SoundsPlayed(), std::regex("turn move move (push )+rest rows4( push)*")))
                    << SoundsPlayed();
            }
            EXPECT_TRUE(plat::DebugLines().empty());
        });
    }
}

// The output fails in the middle of a game (a device unplugged): one line for the debugger, then
// the game goes on in silence to the end.
TEST(Sound, AFailingOutputLeavesTheGameRunningWithOneDebugLine)
{
    const TestPictures pictures;
    CopySounds(pictures.folder);
    InFreshProcess([] {
        harness::FreshStart();
        plat::ArmFault({"waveOutWrite", "", 1, 1, -1});
        headless::Script s;
        s.Limits(UINT64_MAX, 400);
        s.AtFrame(1).Call([] {
            g_nPieceType = 5;
            g_nPieceX = 200;
        });
        s.AtFrame(2).Hold(VK_RIGHT).AtFrame(100).Release(VK_RIGHT).Hold(VK_SPACE).AtFrame(200).Release(VK_SPACE);
        s.AtFrame(300).Hold(VK_ESCAPE);
        headless::SetScript(s);
        testing::internal::CaptureStderr();
        EXPECT_EQ(RunWinMain(), 0);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(headless::Presents(), 300u) << "every frame up to Esc";
        EXPECT_EQ(SoundsPlayed(), "move");
        ASSERT_EQ(plat::DebugLines().size(), 1u);
        EXPECT_EQ(plat::DebugLines()[0], "no sound: the sound output stopped taking sound\n");
        EXPECT_EQ(err, plat::DebugLines()[0]);
        EXPECT_EQ(g_nPieceX, 200 + 16 * 8) << "the moves went on";
    });
}
