// The kept scores as a player sees them, on the game's own pictures: the best one in its slot while
// playing, the table on the end pictures. Each character must be its glyph, in one colour that
// stands well apart from what is behind it.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>

#include "headless/headless.h"
#include "support/game_harness.h"
#include "support/legible.h"
#include "support/own_pictures.h"

#include "game/game.h"
#include "game/scores.h"
#include "render/frame.h"
#include "render/text.h"

using namespace harness;

namespace {

std::string Row(int rank, int score, const std::string& date, bool isNew)
{
    char line[64];
    std::snprintf(line, sizeof(line), "%c%2d  %10d  %s", isNew ? '>' : ' ', rank, score, date.c_str());
    return line;
}

}  // namespace

TEST(KeptScores, TheBestSlotAndTheEndTableAreLegibleOnTheGamesPictures)
{
    InFreshProcess([] {
        OnOwnPictures game("plomek scores 1\n2147483647 2026-05-01\n900000 2026-04-30\n");
        LoadScores();
        ASSERT_EQ(g_nScoreCount, 2);

        FrameStep();
        ExpectLegible(headless::Frames().back(), 30, 258, "2147483647");

        // A game over with a score between the two: it enters second, marked.
        g_nScore = 1200000;
        g_bGameOver = TRUE;
        FrameStep();
        const std::string today = g_aScores[1].szDate;
        const std::string rows[] = {Row(1, 2147483647, "2026-05-01", false), Row(2, 1200000, today, true),
                                    Row(3, 900000, "2026-04-30", false)};
        uint32_t inks[3];
        for (int i = 0; i < 3; i++) {
            SCOPED_TRACE("game over");
            inks[i] = ExpectLegible(headless::Frames().back(), 386, 138 + 20 * i, rows[i]);
        }
        // The marked line stands out from the others in its colour too.
        EXPECT_NE(inks[1], inks[0]);
        EXPECT_EQ(inks[2], inks[0]);

        g_bCleared = TRUE;
        FrameStep();
        for (int i = 0; i < 3; i++) {
            SCOPED_TRACE("won");
            ExpectLegible(headless::Frames().back(), 386, 138 + 20 * i, rows[i]);
        }
    });
}

// Names in the table where the entries have them (an older entry shows its day), each character
// the font lacks as '?'; under the big letters, this game's rows, pieces and length.
TEST(KeptScores, TheEndPicturesShowTheNamesAndThisGamesFigures)
{
    InFreshProcess([] {
        OnOwnPictures game("plomek scores 2\n9000000 2026-05-01 8 60 200 Zo\xc3\xab\n900000 2026-04-30 - - -\n");
        LoadScores();
        SetPlayerName("Ann Lee");
        FrameStep();

        // Three rows, 40 pieces, and 2 min 5 s of play when the game ends.
        g_nRowsCleared = 3;
        g_nPiecesPlaced = 40;
        headless::SetTicks(1000 + 125400);
        g_nScore = 1200000;
        g_bGameOver = TRUE;
        g_dwGameLength = 125400;
        for (const bool won : {false, true}) {
            SCOPED_TRACE(won ? "won" : "game over");
            g_bCleared = won;
            FrameStep();
            const headless::Frame& f = headless::Frames().back();
            char line[64];
            std::snprintf(line, sizeof(line), "%c%2d  %10d  %s", ' ', 1, 9000000, "Zo?");
            ExpectLegible(f, 386, 138, line);
            std::snprintf(line, sizeof(line), "%c%2d  %10d  %s", '>', 2, 1200000, "Ann Lee");
            ExpectLegible(f, 386, 158, line);
            std::snprintf(line, sizeof(line), "%c%2d  %10d  %s", ' ', 3, 900000, "2026-04-30");
            ExpectLegible(f, 386, 178, line);
            const std::string figures = "ROWS 3  PIECES 40  TIME 2:05";
            ExpectLegible(f, g_nFiguresCentreX - 4 * int(figures.size()), g_nFiguresY, figures);
        }
    });
}
