// The help card as a player uses it: F1 or H in a running game, the whole program run by WinMain on
// the headless backend; and the word that M shows.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "headless/headless.h"
#include "support/fresh_start.h"
#include "support/game_harness.h"
#include "support/legible.h"

#include "game/game.h"
#include "game/help.h"
#include "game/pause.h"
#include "game/replay.h"
#include "game/sound.h"
#include "render/text.h"

using namespace harness;
namespace fs = std::filesystem;

namespace {

// The game's state at one scripted moment. running starts FALSE and only a note sets it, so it
// tells whether the program was still alive to take that note.
struct Seen {
    uint64_t presents = 0;
    int      pieceX = 0, pieceY = 0, pieceRot = 0;
    BOOL     help = FALSE, paused = FALSE, soundOn = FALSE, running = FALSE;
    DWORD    lastFall = 0;
    BOOL     over = FALSE, watching = FALSE;
};
// Scripts write these through Note and checks read them after the program has ended, so they have
// to outlive both.
Seen s_open, s_closed, s_later;

// The callback holds a reference and fills seen when its time comes in the script, not when Note
// is called.
std::function<void()> Note(Seen& seen)
{
    return [&seen] {
        // Values go in by position, so their order must follow the fields of Seen; the bare TRUE
        // is running.
        seen = {headless::Presents(), g_nPieceX, g_nPieceY, g_nPieceRot, g_bHelpShown, g_bPaused,
                g_bSoundOn,           TRUE,      g_dwLastFall, g_bGameOver, g_bWatching};
    };
}

// Times are milliseconds from the script's start, not from the previous press.
void Press(headless::Script& s, uint64_t ms, int vk, uint64_t holdMs = 30)
{
    s.AtMs(ms).Hold(vk);
    s.AtMs(ms + holdMs).Release(vk);
}

// One scripted game: script adds the keys and notes before the program starts, check looks at the
// notes once it has returned.
struct HelpCase {
    const char* name;
    const char* settings;                              // the settings file, or nothing
    std::function<void(headless::Script&)> script;
    std::function<void()>                  check;
};

// The card opens at 1000 ms and is noted at 1100 ms; a key held for half a second closes it at
// 5000 ms, noted at 5010 ms and again at 5600 ms, while it is still held.
HelpCase OpensAndCloses(const char* name, int open, int close)
{
    return {name, "",
            [open, close](headless::Script& s) {
                Press(s, 1000, open);
                s.AtMs(1100).Call(Note(s_open));
                Press(s, 5000, close, 600);
                s.AtMs(5010).Call(Note(s_closed));
                // Ten milliseconds before the release at 5600, so anything the held key does
                // beyond closing the card has had over half a second to show.
                s.AtMs(5590).Call(Note(s_later));
                // Ends the program. Where Esc was also the closing key, it has been let go since
                // 5600, so this is a new press.
                s.AtMs(6000).Hold(VK_ESCAPE);
            },
            [] {
                EXPECT_TRUE(s_open.help);
                EXPECT_TRUE(s_open.paused) << "the game waits while the card is up";
                EXPECT_FALSE(s_closed.help);
                EXPECT_FALSE(s_closed.paused);
                // The note comes 10 ms after the closing key, less than the 16 ms between frames,
                // so only the redraw without the card can have been added.
                EXPECT_EQ(s_closed.presents, s_open.presents + 1) << "one frame back, none while it was up";
                EXPECT_EQ(s_closed.pieceY, s_open.pieceY) << "no jump";
                // The card is up for about 4000 ms. Had the fall timer not moved by nearly that
                // much, the piece would be overdue and drop as soon as play resumed.
                EXPECT_GE(s_closed.lastFall - s_open.lastFall, 3900u) << "the fall timer moved on by the pause";
                // If the closing Esc had quit the game, this note would never have been taken and
                // running would still be FALSE.
                EXPECT_TRUE(s_later.running);
                // These catch a closing key that also did its usual work: Right would change
                // pieceX, M would change soundOn.
                EXPECT_EQ(s_later.pieceX, s_open.pieceX) << "the closing key only closed the card";
                EXPECT_EQ(s_later.pieceRot, s_open.pieceRot);
                EXPECT_EQ(s_later.soundOn, s_open.soundOn);
                EXPECT_GT(s_later.presents, s_closed.presents) << "play goes on";
            }};
}

// Most of the closing keys have work of their own in play, which is what makes closing without
// side effects worth checking.
const HelpCase kCases[] = {
    OpensAndCloses("F1, then Space", VK_F1, VK_SPACE),
    OpensAndCloses("H, then Right", 'H', VK_RIGHT),
    OpensAndCloses("F1, then M", VK_F1, 'M'),
    OpensAndCloses("F1, then P", VK_F1, 'P'),
    OpensAndCloses("H, then F1", 'H', VK_F1),
    OpensAndCloses("F1, then Esc, which does not quit", VK_F1, VK_ESCAPE),
    {"F1 while paused: a key goes back to the pause", "",
     [](headless::Script& s) {
         // Two waits are nested here: P pauses, F1 lays the card over the pause, Space takes off
         // only the card, and it needs a second P to play on.
         Press(s, 1000, 'P');
         Press(s, 2000, VK_F1);
         s.AtMs(2100).Call(Note(s_open));
         Press(s, 3000, VK_SPACE);
         s.AtMs(3100).Call(Note(s_closed));
         Press(s, 4000, 'P');
         s.AtMs(4100).Call(Note(s_later));
         s.AtMs(4200).Hold(VK_ESCAPE);
     },
     [] {
         EXPECT_TRUE(s_open.help);
         EXPECT_TRUE(s_closed.paused);
         EXPECT_FALSE(s_closed.help);
         EXPECT_EQ(s_closed.presents, s_open.presents + 1) << "the paused frame again, with its words";
         EXPECT_FALSE(s_later.paused);
     }},
    {"over the game-over picture, the keys that watch a replay only close the card", "",
     [](headless::Script& s) {
         // Pushed up all the way, the pieces pile up to where they enter within seconds.
         s.AtMs(500).Hold(VK_UP);
         // Let go well before the card opens at 21000, so the held key can't be what closes it.
         s.AtMs(20000).Release(VK_UP);
         Press(s, 21000, VK_F1);
         s.AtMs(21100).Call(Note(s_open));
         Press(s, 22000, 'B');
         s.AtMs(22100).Call(Note(s_closed));
         // B has already closed the card, so it is opened again for V to have one to close.
         Press(s, 23000, VK_F1);
         Press(s, 24000, 'V');
         s.AtMs(24100).Call(Note(s_later));
         s.AtMs(25000).Hold(VK_ESCAPE);
     },
     [] {
         // An assertion, not an expectation: unless the game is over by now, the replay keys'
         // results say nothing about this case.
         ASSERT_TRUE(s_open.over);
         EXPECT_TRUE(s_open.help);
         EXPECT_FALSE(s_closed.help);
         EXPECT_FALSE(s_closed.watching) << "B closed the card";
         EXPECT_FALSE(s_later.help);
         EXPECT_FALSE(s_later.watching) << "V closed the card";
     }},
    {"H given to an action does that action; F1 still helps", "[keys]\nsound=H\n",
     [](headless::Script& s) {
         // The slots are only first and second note here: s_open is taken after H, where no card
         // may show, and s_closed after F1, where it must.
         Press(s, 1000, 'H');
         s.AtMs(1100).Call(Note(s_open));
         Press(s, 2000, VK_F1);
         s.AtMs(2100).Call(Note(s_closed));
         s.AtMs(2200).Hold(VK_ESCAPE);
     },
     [] {
         EXPECT_FALSE(s_open.help);
         EXPECT_FALSE(s_open.paused);
         EXPECT_FALSE(s_open.soundOn) << "H turned the sound off";
         EXPECT_TRUE(s_closed.help);
     }},
};

// Must run before RunWinMain, with XDG_CONFIG_HOME set. Empty text writes no file, so that case
// plays with whatever settings the game has without one.
void WriteSettings(const char* text)
{
    if (!*text) return;
    const fs::path file = fs::path(std::getenv("XDG_CONFIG_HOME")) / "plomek" / "settings.ini";
    fs::create_directories(file.parent_path());
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // game starts.
    std::ofstream(file) << text;
}

}  // namespace

TEST(Help, WhatThePlayerDoes)
{
    for (const HelpCase& c : kCases) {
        SCOPED_TRACE(c.name);
        InFreshProcess([&] {
            harness::FreshStart();
            EnterTestPictures();
            WriteSettings(c.settings);
            // Cleared for each case, so a note that is never taken reads as zeros and FALSE, not
            // as an earlier case's values.
            s_open = s_closed = s_later = Seen{};
            headless::Script s;
            c.script(s);
            headless::SetScript(s);
            // The whole script plays inside this call; the notes are complete only when it
            // returns.
            EXPECT_EQ(RunWinMain(), 0);
            c.check();
        });
    }
}

// The word for the sound is drawn for about a second after M and nowhere else: a game without M
// shows the background where it goes in every frame.
TEST(SoundNotice, ShownForASecondAfterMAndNeverWithoutIt)
{
    // Looks at x 26 to 106 and y 436 to 460, the full band behind "SOUND OFF": nine characters of
    // 8 pixels with a margin of 4 on each side. The shorter "SOUND ON" fits inside it.
    const auto background = [](const headless::Frame& f) {
        int other = 0;
        for (int y = g_nSoundNoticeY - 4; y < g_nSoundNoticeY + 20; y++)
            for (int x = g_nSoundNoticeX - 4; x < g_nSoundNoticeX + 76; x++)
                other += f.Pixel(x, y) != kBackground;
        return other == 0;
    };
    for (const bool pressM : {false, true}) {
        SCOPED_TRACE(pressM ? "M pressed at 1000 ms" : "no M");
        InFreshProcess([&] {
            harness::FreshStart();
            EnterTestPictures();
            headless::CaptureFrames(true, 0);
            headless::Script s;
            if (pressM) {
                Press(s, 1000, 'M');
                // The second press turns the sound back on, so one run covers both words.
                Press(s, 3000, 'M');
            }
            s.AtMs(4500).Hold(VK_ESCAPE);
            headless::SetScript(s);
            EXPECT_EQ(RunWinMain(), 0);

            int shownOff = 0, shownOn = 0;
            for (size_t i = 0; i < headless::Frames().size(); i++) {
                const headless::Frame& f = headless::Frames()[i];
                // The word goes once more than 1000 ms have passed since M, so the check stops at
                // 1950 and the background is expected only after 2100. Frames in between are
                // judged neither way, which leaves room for when the press is handled.
                const bool afterOff = f.tick > 1000 && f.tick < 1950;
                const bool afterOn = f.tick > 3000 && f.tick < 3950;
                if (pressM && afterOff) {
                    ExpectLegible(f, g_nSoundNoticeX, g_nSoundNoticeY, "SOUND OFF");
                    shownOff++;
                } else if (pressM && afterOn) {
                    ExpectLegible(f, g_nSoundNoticeX, g_nSoundNoticeY, "SOUND ON");
                    shownOn++;
                } else if (f.tick < 1000 || (f.tick > 2100 && f.tick < 3000) || f.tick > 4100) {
                    EXPECT_TRUE(background(f)) << "frame at " << f.tick << " ms";
                }
            }
            if (pressM) {
                // At 16 ms a frame, 950 ms hold about 59 frames. Asking for more than 50 makes
                // sure the legibility checks above really ran.
                EXPECT_GT(shownOff, 50);
                EXPECT_GT(shownOn, 50);
            }
        });
    }
}
