// The help card as a player reads it, on the game's own pictures: each line glyph by glyph, the
// keys as the settings moved them, and what M and J/K have set.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "headless/headless.h"
#include "support/game_harness.h"
#include "support/legible.h"
#include "support/own_pictures.h"

#include "game/game.h"
#include "game/help.h"
#include "game/settings.h"
#include "render/frame.h"
#include "render/help_card.h"

using namespace harness;

namespace {

int RowY(int row) { return g_nHelpFirstRowY + row * g_nHelpRowStep; }

// The card as it stands after these settings, F1 pressed once the game has run a frame.
headless::Frame CardAfter(const std::string& settings)
{
    OnOwnPictures game("", settings);
    LoadSettings();
    FrameStep();
    EXPECT_TRUE(HandleHelpKey(VK_F1));
    DrawPausedFrame();
    return headless::Frames().back();
}

struct Line { int x, y; const char* text; };

// Nothing written over the card's face for `chars` characters from (x, y).
void ExpectNothingAt(const headless::Frame& f, int x, int y, int chars)
{
    const uint32_t face = f.Pixel(g_rcHelpCard.left + 8, g_rcHelpCard.top + 8);
    int written = 0;
    for (int dy = 0; dy < 16; dy++)
        for (int dx = 0; dx < 8 * chars; dx++)
            written += f.Pixel(x + dx, y + dy) != face;
    EXPECT_EQ(written, 0) << "at " << x << "," << y;
}

}  // namespace

TEST(HelpCard, EveryActionWithItsKeysTheKeypadAndThePad)
{
    InFreshProcess([] {
        const headless::Frame f = CardAfter("");
        const int caps = g_nHelpKeysX + 4;
        const Line kLines[] = {
            {g_nHelpKeysX, g_nHelpTitleY, "HELP"},
            {g_nHelpKeypadX, g_nHelpTitleY, "KEYPAD"},
            {g_nHelpPadX, g_nHelpTitleY, "PAD"},
            {caps, RowY(0), "Left"}, {caps + 44, RowY(0), "Right"},
            {g_nHelpDoesX, RowY(0), "move"}, {g_nHelpKeypadX, RowY(0), "4 6"}, {g_nHelpPadX, RowY(0), "d-pad, stick"},
            {caps, RowY(1), "Up"}, {g_nHelpDoesX, RowY(1), "push up"}, {g_nHelpKeypadX, RowY(1), "8"},
            {g_nHelpPadX, RowY(1), "d-pad, stick"},
            {caps, RowY(2), "Space"}, {g_nHelpDoesX, RowY(2), "turn"}, {g_nHelpPadX, RowY(2), "A"},
            {caps, RowY(3), "A"}, {g_nHelpDoesX, RowY(3), "turn back"}, {g_nHelpPadX, RowY(3), "B"},
            {caps, RowY(4), "R"}, {g_nHelpDoesX, RowY(4), "new game"}, {g_nHelpPadX, RowY(4), "Start"},
            {caps, RowY(5), "Esc"}, {g_nHelpDoesX, RowY(5), "quit"}, {g_nHelpPadX, RowY(5), "Back"},
            {caps, RowY(6), "P"}, {caps + 20, RowY(6), "Pause"}, {g_nHelpDoesX, RowY(6), "pause"},
            {g_nHelpPadX, RowY(6), "Y"},
            {caps, RowY(7), "M"}, {g_nHelpDoesX, RowY(7), "sound off/on"}, {g_nHelpDoesX + 8 * 14, RowY(7), "now on"},
            {caps, RowY(8), "J"}, {g_nHelpDoesX, RowY(8), "slower repeat"},
            {g_nHelpDoesX + 8 * 15, RowY(8), "now 70 ms"},
            {caps, RowY(9), "K"}, {g_nHelpDoesX, RowY(9), "faster repeat"},
            {caps, RowY(10), "F1"}, {caps + 28, RowY(10), "H"}, {g_nHelpDoesX, RowY(10), "this help"},
            {caps, RowY(11), "V"}, {caps + 20, RowY(11), "B"}, {g_nHelpDoesX, RowY(11), "watch this game / the best"},
            {g_nHelpKeysX, g_nHelpRuleY, "Hold a key for a moment rather than tap it."},
            {g_nHelpKeysX, g_nHelpCloseY, "Any key: back to the game"},
        };
        for (const Line& l : kLines)
            ExpectLegible(f, l.x, l.y, l.text);
    });
}

TEST(HelpCard, KeysAsTheSettingsMovedThemAndWhatMAndJHaveSet)
{
    InFreshProcess([] {
        // H given to the sound leaves F1 alone for the help; the pad's d-pad no longer moves, as
        // the arrows it sends do nothing now, and its A no longer turns.
        const headless::Frame f =
            CardAfter("[keys]\nleft=D\nright=G\nturn=X\nsound=H\n[game]\ndelay=85\n[sound]\non=0\n");
        const int caps = g_nHelpKeysX + 4;
        const Line kLines[] = {
            {caps, RowY(0), "D"}, {caps + 20, RowY(0), "G"}, {g_nHelpKeypadX, RowY(0), "4 6"},
            {caps, RowY(2), "X"},
            {g_nHelpPadX, RowY(3), "B"},
            {caps, RowY(7), "H"}, {g_nHelpDoesX + 8 * 14, RowY(7), "now off"},
            {g_nHelpDoesX + 8 * 15, RowY(8), "now 85 ms"},
            {caps, RowY(10), "F1"},
        };
        for (const Line& l : kLines)
            ExpectLegible(f, l.x, l.y, l.text);
        ExpectNothingAt(f, g_nHelpPadX, RowY(0), 12);
        ExpectNothingAt(f, g_nHelpPadX, RowY(2), 12);
        ExpectNothingAt(f, caps + 24, RowY(10), 3);  // no second key for the help

    });
}
