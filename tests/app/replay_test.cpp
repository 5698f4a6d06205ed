// Replays as a player makes them: whole games played by WinMain on the headless backend, every frame
// noted; then each game's replay played back through the game in a process of its own, which must
// show every one of those frames again and come to the same end.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <stdlib.h>
#include <string>
#include <vector>

#include "headless/headless.h"
#include "support/fresh_start.h"
#include "support/glyphs.h"
#include "support/game_harness.h"
#include "support/scratch.h"

#include "app/watch.h"
#include "game/board.h"
#include "game/game.h"
#include "game/pause.h"
#include "game/replay.h"
#include "game/rows.h"
#include "game/scores.h"
#include "render/frame.h"

using namespace harness;

namespace {

uint64_t FrameHash(const headless::Frame& f)
{
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint8_t b) { h = (h ^ b) * 1099511628211ull; };
    for (uint8_t b : f.pixels) mix(b);
    for (const PALETTEENTRY& e : f.palette) {
        mix(e.peRed);
        mix(e.peGreen);
        mix(e.peBlue);
    }
    return h;
}

// One presented frame of the recorded run: which it was and what it showed.
using FrameHashes = std::map<uint64_t, uint64_t>;

// A moment of the script at which the test wants the count of frames presented so far.
// A folder of the test's own for what its game processes leave: theirs go when they exit.
struct WorkFolder {
    support::ScratchFolder scratch{"plomek-replay"};
    std::filesystem::path path = scratch.Path();
};

void Press(headless::Script& s, uint64_t ms, int vk, uint64_t holdMs = 40)
{
    s.AtMs(ms).Hold(vk);
    s.AtMs(ms + holdMs).Release(vk);
}

struct Recorded {
    FrameHashes            frames;
    std::vector<uint64_t>  marks;        // presents at each mark
    std::vector<uint8_t>   last;         // last.replay
    std::vector<std::vector<uint8_t>> best;   // the best scores' replays, best first
    std::vector<SCOREENTRY> table;       // the scores kept at the end
};

std::vector<uint8_t> ReadAll(const std::filesystem::path& p)
{
    return support::ReadBytes(p);
}

// Plays `script` through WinMain in a child process with every frame noted, then reads back what
// it left: its frames, the presents counted at each `mark`, the replays kept.
Recorded Record(const WorkFolder& work,
                const std::function<void(headless::Script&, std::vector<uint64_t>& marks)>& build,
                uint32_t readStep, uint64_t frameLimit, bool jitter = false)
{
    const std::string folder = work.path.string();
    const std::string notes = folder + "/notes.bin";
    InFreshProcess([&] {
        EnterTestPictures();
        setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
        std::vector<uint64_t> marks;
        FrameHashes frames;
        headless::Script s;
        build(s, marks);
        s.Limits(10 * 60 * 1000, frameLimit);
        for (uint64_t n = 1; n <= frameLimit; n++)
            s.AtFrame(n).Call([&frames, n, jitter] {
                const headless::Frame& f = headless::Frames().back();
                frames[f.index] = FrameHash(f);
                // A display's pace as it comes: 16 and 17 ms, now and then a late or an early frame.
                if (jitter) headless::SetFrameStep(n % 53 == 0 ? 41 : n % 37 == 0 ? 9 : n % 3 == 0 ? 17 : 16);
            });
        FreshStart();
        headless::CaptureFrames(true, 1);
        headless::SetReadStep(readStep);
        headless::SetScript(std::move(s));
        EXPECT_EQ(RunWinMain(), 0);
        if (!headless::Frames().empty())
            frames[headless::Frames().back().index] = FrameHash(headless::Frames().back());
        std::ofstream out(notes, std::ios::binary);
        uint64_t n = marks.size();
        out.write(reinterpret_cast<const char*>(&n), 8);
        out.write(reinterpret_cast<const char*>(marks.data()), static_cast<std::streamsize>(8 * n));
        for (const auto& [index, hash] : frames) {
            out.write(reinterpret_cast<const char*>(&index), 8);
            out.write(reinterpret_cast<const char*>(&hash), 8);
        }
    }, 120);

    Recorded r;
    std::vector<uint8_t> bytes = ReadAll(notes);
    EXPECT_GE(bytes.size(), 8u);
    if (bytes.size() < 8) return r;
    uint64_t n = 0;
    std::memcpy(&n, bytes.data(), 8);
    r.marks.resize(n);
    std::memcpy(r.marks.data(), bytes.data() + 8, 8 * n);
    for (size_t at = 8 + 8 * n; at + 16 <= bytes.size(); at += 16) {
        uint64_t index = 0, hash = 0;
        std::memcpy(&index, bytes.data() + at, 8);
        std::memcpy(&hash, bytes.data() + at + 8, 8);
        r.frames[index] = hash;
    }
    const std::filesystem::path replays = folder + "/data/plomek/replays";
    r.last = ReadAll(replays / "last.replay");
    // Read as the game reads it, then put back as this process had it: the game processes that
    // follow are forked from this one.
    std::vector<uint8_t> table = ReadAll(folder + "/data/plomek/scores");
    EXPECT_TRUE(ParseScores(reinterpret_cast<const char*>(table.data()), static_cast<DWORD>(table.size())));
    for (int i = 0; i < g_nScoreCount; i++) {
        r.table.push_back(g_aScores[i]);
        r.best.push_back(ReadAll(replays / (std::to_string(g_aScores[i].nScore) + "-" + g_aScores[i].szDate + ".replay")));
    }
    g_nScoreCount = 0;
    return r;
}

// The name the recorded games were played under.
std::string s_player;

// What a replay played back showed and came to.
struct Played {
    std::vector<uint64_t> frames;
    REPLAYRESULT played{};
    REPLAYRESULT ended{};
    bool diverged = false;
};

// Plays `replay` back in a child process on the test pictures, with `tableBefore` the scores kept
// when its game began and the player's name as it was; every frame shown is noted.
Played PlayBack(const WorkFolder& work, const std::vector<uint8_t>& replay, const std::vector<SCOREENTRY>& tableBefore)
{
    Played p;
    const std::string notes = (work.path / "played.bin").string();
    InFreshProcess([&] {
        StartOnTestPictures();
        headless::CaptureFrames(true, 1);
        g_nScoreCount = 0;
        for (const SCOREENTRY& e : tableBefore)
            InsertEntry(e);
        if (!tableBefore.empty() || !s_player.empty()) SetPlayerName(s_player.c_str());
        char szWhy[160] = "";
        ASSERT_TRUE(LoadReplay(replay.data(), static_cast<DWORD>(replay.size()), szWhy, sizeof(szWhy))) << szWhy;
        InitGame();
        StartPlayback();
        std::vector<uint64_t> frames;
        for (;;) {
            const uint64_t before = headless::Presents();
            const int kind = PlayStep();
            if (headless::Presents() > before) frames.push_back(FrameHash(headless::Frames().back()));
            if (kind == STEP_END) break;
        }
        REPLAYRESULT played, ended;
        PlayedResult(&played);
        EndedResult(&ended);
        const bool diverged = PlaybackDiverged();
        std::ofstream out(notes, std::ios::binary);
        out.write(reinterpret_cast<const char*>(&played), sizeof(played));
        out.write(reinterpret_cast<const char*>(&ended), sizeof(ended));
        out.write(reinterpret_cast<const char*>(&diverged), sizeof(diverged));
        out.write(reinterpret_cast<const char*>(frames.data()), static_cast<std::streamsize>(8 * frames.size()));
    }, 120);
    std::vector<uint8_t> bytes = ReadAll(notes);
    const size_t head = 2 * sizeof(REPLAYRESULT) + sizeof(bool);
    EXPECT_GE(bytes.size(), head);
    if (bytes.size() < head) return p;
    std::memcpy(&p.played, bytes.data(), sizeof(REPLAYRESULT));
    std::memcpy(&p.ended, bytes.data() + sizeof(REPLAYRESULT), sizeof(REPLAYRESULT));
    std::memcpy(&p.diverged, bytes.data() + 2 * sizeof(REPLAYRESULT), sizeof(bool));
    for (size_t at = head; at + 8 <= bytes.size(); at += 8) {
        uint64_t h = 0;
        std::memcpy(&h, bytes.data() + at, 8);
        p.frames.push_back(h);
    }
    return p;
}

// The replay's frames are the recorded run's frames up to `end`, one for one, from `first` on. A game
// begun by R starts once R is no longer held: each frame that still sees it begins a new game, which
// has nothing to watch; so after R the first frame may come up to `slack` frames later.
void ExpectSameFrames(const Recorded& r, const Played& p, uint64_t first, uint64_t end, const char* which,
                      uint64_t slack = 0)
{
    ASSERT_LE(p.frames.size(), end - first) << which << ": more frames played back than were shown";
    ASSERT_GE(p.frames.size() + slack, end - first) << which << ": frames played back";
    const uint64_t from = end - p.frames.size();
    for (uint64_t i = from; i < end; i++) {
        auto it = r.frames.find(i);
        ASSERT_NE(it, r.frames.end()) << which << ": frame " << i << " was not noted";
        ASSERT_EQ(p.frames[i - from], it->second) << which << ": frame " << i << " differs";
    }
}

void ExpectSameEnd(const Played& p, int nEnd, const char* which)
{
    EXPECT_FALSE(p.diverged) << which;
    EXPECT_EQ(p.played.nScore, p.ended.nScore) << which;
    EXPECT_EQ(p.played.nRows, p.ended.nRows) << which;
    EXPECT_EQ(p.played.bGameOver, p.ended.bGameOver) << which;
    EXPECT_EQ(p.played.bCleared, p.ended.bCleared) << which;
    EXPECT_EQ(p.played.dwFrames, p.ended.dwFrames) << which;
    EXPECT_EQ(p.played.dwPlayMs, p.ended.dwPlayMs) << which;
    EXPECT_EQ(p.ended.nEnd, nEnd) << which;
}

std::function<void()> Mark(std::vector<uint64_t>& marks)
{
    return [&marks] { marks.push_back(headless::Presents()); };
}

// Three games: one with moves, turns, pauses, the help card, J and K, M and pushes until it is over, then R; one
// left by R while paused; one left by Esc. `readStep` makes the clock move on within a frame.
void PlayThreeGames(uint32_t readStep, bool jitter = false)
{
    WorkFolder work;
    Recorded r = Record(work, 
        [](headless::Script& s, std::vector<uint64_t>& marks) {
            s.AtMs(0).Call(Mark(marks));
            Press(s, 300, VK_RIGHT, 200);
            Press(s, 700, VK_SPACE, 120);
            Press(s, 1000, 'P');            // paused
            Press(s, 2500, 'P');            // and on
            Press(s, 2600, 'H');            // the help card, closed by a key held on
            Press(s, 2700, VK_SPACE, 80);
            Press(s, 2800, 'J', 100);
            Press(s, 3100, 'K', 60);
            Press(s, 3300, 'M');
            Press(s, 3500, 'A', 150);
            Press(s, 3800, VK_LEFT, 300);
            s.AtMs(4200).Hold(VK_UP);        // pushes until the well is full
            s.AtMs(30000).Release(VK_UP);
            s.AtMs(31000).Call(Mark(marks));
            Press(s, 31000, 'R', 20);
            Press(s, 32000, VK_UP, 400);
            Press(s, 33000, VK_PAUSE);
            s.AtMs(34000).Call(Mark(marks));
            Press(s, 34000, 'R', 20);        // a new game from the pause
            Press(s, 35000, VK_RIGHT, 100);
            Press(s, 35500, VK_UP, 200);
            Press(s, 36500, VK_ESCAPE, 20);
        },
        readStep, 5000, jitter);
    ASSERT_EQ(r.marks.size(), 3u);
    ASSERT_FALSE(r.last.empty()) << "no last.replay";
    ASSERT_EQ(r.best.size(), 3u) << "each game scored, so each has a best score";
    s_player = r.table[0].szName;

    // Which entry is which game: the first was over and left by R, the second left by R.
    int first = -1, second = -1, third = -1;
    for (size_t i = 0; i < r.best.size(); i++) {
        ASSERT_FALSE(r.best[i].empty()) << "no replay for the score " << r.table[i].nScore;
        REPLAYRESULT ended{};
        char why[160];
        ASSERT_TRUE(LoadReplay(r.best[i].data(), static_cast<DWORD>(r.best[i].size()), why, sizeof(why))) << why;
        EndedResult(&ended);
        EXPECT_EQ(ended.nScore, r.table[i].nScore) << "the replay behind a score plays to that score";
        EXPECT_EQ(ended.nRows, r.table[i].nRows) << "and clears its rows";
        const int at = static_cast<int>(i);
        (ended.nEnd == END_QUIT ? third : ended.bGameOver ? first : second) = at;
    }
    ASSERT_TRUE(first >= 0 && second >= 0 && third >= 0) << "over then R, R while paused, Esc";
    EXPECT_EQ(r.last, r.best[static_cast<size_t>(third)]) << "the last game is the one left by Esc";

    Played one = PlayBack(work, r.best[static_cast<size_t>(first)], {});
    ExpectSameEnd(one, END_NEWGAME, "first game");
    EXPECT_TRUE(one.played.bGameOver);
    // The first game's frames end with the R frame; the second's begin after it.
    ExpectSameFrames(r, one, r.frames.begin()->first, r.marks[1], "first game");

    Played two = PlayBack(work, r.best[static_cast<size_t>(second)], {r.table[static_cast<size_t>(first)]});
    ExpectSameEnd(two, END_NEWGAME, "second game");
    ExpectSameFrames(r, two, r.marks[1] + 1, r.marks[2], "second game", 3);

    Played three = PlayBack(work, r.last, {r.table[static_cast<size_t>(first)], r.table[static_cast<size_t>(second)]});
    ExpectSameEnd(three, END_QUIT, "third game");
    ExpectSameFrames(r, three, r.marks[2], r.frames.rbegin()->first + 1, "third game", 3);
}

TEST(Replay, EveryFrameOfThreeGamesComesAgain) { PlayThreeGames(0); }

TEST(Replay, EveryFrameComesAgainWhenTheClockMovesWithinAFrame) { PlayThreeGames(1); }

TEST(Replay, EveryFrameComesAgainAtADisplaysUnevenPace) { PlayThreeGames(0, true); }

TEST(Replay, AWinFromAScoreSetNearTheTopComesAgain)
{
    WorkFolder work;
    Recorded r = Record(work, 
        [](headless::Script& s, std::vector<uint64_t>& marks) {
            s.AtMs(0).Call([&marks] {
                marks.push_back(headless::Presents());
                g_nScore = 99900000;
            });
            Press(s, 500, VK_UP, 100);
            Press(s, 1500, VK_UP, 300);     // pushes behind the win picture still score
            Press(s, 3000, VK_ESCAPE, 20);
        },
        0, 1000);
    ASSERT_FALSE(r.last.empty());
    s_player = r.table.empty() ? "" : r.table[0].szName;
    Played p = PlayBack(work, r.last, {});
    ExpectSameEnd(p, END_QUIT, "won game");
    EXPECT_TRUE(p.played.bCleared);
    EXPECT_GT(p.played.nScore, 100000000);
    ExpectSameFrames(r, p, r.frames.begin()->first, r.frames.rbegin()->first + 1, "won game");
    ASSERT_EQ(r.table.size(), 1u);
    EXPECT_EQ(r.table[0].nScore, p.played.nScore) << "the table and the replay agree";
}

}  // namespace

namespace {

// What the game stood at, noted by the script.
struct State {
    int  score = -1, x = 0, y = 0, type = 0, rot = 0, next = 0;
    BOOL paused = FALSE;
    std::string board;
    bool operator==(const State&) const = default;
};
State s_before, s_after;
bool  s_watching = false, s_sawReplay = false;

std::function<void()> NoteState(State& state)
{
    return [&state] {
        std::string board;
        for (int r = 0; r < 16; r++)
            for (int c = 0; c < 10; c++) board += g_Board[c][r] ? '#' : '.';
        state = {g_nScore, g_nPieceX, g_nPieceY, g_nPieceType, g_nPieceRot, g_nNextType, g_bPaused, board};
    };
}

// The game's last replay, as it recorded it, played through unseen: what it records and what it
// came to; false when it is not there, cannot be read, or read what it does not hold.
bool PlayRecordedThrough(REPLAYRESULT* ended, REPLAYRESULT* played)
{
    DWORD cb = 0;
    const BYTE* pb = RecordedReplay(&cb);
    if (!pb) return false;
    std::vector<BYTE> replay(pb, pb + cb);
    char why[160];
    if (!LoadReplay(replay.data(), cb, why, sizeof(why))) return false;
    EndedResult(ended);
    g_bReplayShown = FALSE;
    StartPlayback();
    while (PlayStep() != STEP_END) {
    }
    PlayedResult(played);
    return !PlaybackDiverged();
}

TEST(Replay, VWatchesThisGameWhilePausedAndPlayGoesOnWhereItWas)
{
    WorkFolder work;
    InFreshProcess([&] {
        EnterTestPictures();
        headless::Script s;
        Press(s, 300, VK_RIGHT, 200);
        Press(s, 800, VK_UP, 600);
        Press(s, 2000, 'P');
        s.AtMs(2200).Call(NoteState(s_before));
        Press(s, 2300, 'V');
        s.AtMs(2600).Call([] {
            s_watching = g_bWatching;
            const headless::Frame& f = headless::Frames().back();
            s_sawReplay = support::TextAt(f, 30, 312, "REPLAY", support::TextColours{kYellow, kBlue});
        });
        Press(s, 2700, VK_LEFT);            // the game's keys do nothing to a replay
        Press(s, 3000, VK_ESCAPE);          // back to the game
        s.AtMs(3300).Call(NoteState(s_after));
        Press(s, 3500, 'P');
        Press(s, 4000, VK_UP, 300);
        Press(s, 5000, VK_ESCAPE);
        s.Limits(60000, 5000);
        FreshStart();
        headless::SetScript(std::move(s));
        EXPECT_EQ(RunWinMain(), 0);
        EXPECT_TRUE(s_watching) << "V while paused watches the game";
        EXPECT_TRUE(s_sawReplay) << "REPLAY is said beside the well";
        EXPECT_GT(s_before.score, 0);
        EXPECT_TRUE(s_before == s_after) << "after watching, the game stands where it stood";

        // The game went on being recorded: its replay plays to its end, the watching left out.
        REPLAYRESULT ended{}, played{};
        ASSERT_TRUE(PlayRecordedThrough(&ended, &played));
        EXPECT_EQ(played.nScore, ended.nScore);
        EXPECT_GT(played.nScore, s_before.score) << "the pushes after watching count";
    });
}

}  // namespace

namespace {

bool s_stillRunning = false, s_over = false;
std::vector<uint8_t> s_keptAtEnd;
int  s_speedSeen = 0;

TEST(Replay, VOnTheEndPictureWatchesAtItsSpeedAndEscLeavesTheWatchingNotTheGame)
{
    WorkFolder work;
    InFreshProcess([&] {
        EnterTestPictures();
        headless::Script s;
        s.AtMs(200).Hold(VK_UP);             // pushes until the well is full
        s.AtMs(25000).Release(VK_UP);
        s.AtMs(25500).Call(NoteState(s_before));
        s.AtMs(25600).Call([] {
            // Kept as it stood at its end already, before it is left: to be had from the end picture.
            s_keptAtEnd = ReadAll(std::filesystem::path(getenv("XDG_DATA_HOME")) / "plomek/replays/last.replay");
        });
        Press(s, 26000, 'V');
        Press(s, 26200, VK_RIGHT);
        Press(s, 26400, VK_RIGHT);
        s.AtMs(26600).Call([] { s_speedSeen = g_bWatching ? g_nWatchSpeed : 0; });
        Press(s, 27000, VK_ESCAPE, 200);     // held on past the end of the watching
        s.AtMs(27500).Call([] {
            s_stillRunning = true;
            s_over = g_bGameOver;
            NoteState(s_after)();
        });
        Press(s, 28000, VK_ESCAPE);
        s.Limits(60000, 10000);
        FreshStart();
        headless::SetScript(std::move(s));
        EXPECT_EQ(RunWinMain(), 0);
        EXPECT_EQ(s_speedSeen, 4) << "two presses of Right: 4x";
        EXPECT_TRUE(s_stillRunning) << "Esc ended the watching, not the game";
        // Behind its picture the game runs on, pieces and all; its score and end stand.
        EXPECT_GT(s_before.score, 0);
        EXPECT_EQ(s_after.score, s_before.score);
        EXPECT_TRUE(s_over);

        REPLAYRESULT ended{}, played{};
        ASSERT_TRUE(PlayRecordedThrough(&ended, &played)) << "the game recorded on through the watching";
        EXPECT_EQ(played.dwFrames, ended.dwFrames);
        EXPECT_TRUE(played.bGameOver);

        char whyKept[160] = "";
        ASSERT_TRUE(LoadReplay(s_keptAtEnd.data(), static_cast<DWORD>(s_keptAtEnd.size()), whyKept, sizeof(whyKept)))
            << "a game over is kept at once, before it is left: " << whyKept;
        REPLAYRESULT keptEnd{};
        EndedResult(&keptEnd);
        EXPECT_TRUE(keptEnd.bGameOver);
        EXPECT_EQ(keptEnd.nScore, s_before.score);
    });
}

}  // namespace

namespace {

int  s_bestWatchedScore = -1, s_scoreAfterBest = -1;
bool s_watchingBest = false, s_recordingAfterBest = false;

TEST(Replay, BOnTheEndPictureWatchesTheBestGameThenANewOneBegins)
{
    WorkFolder work;
    InFreshProcess([&] {
        EnterTestPictures();
        headless::Script s;
        s.AtMs(200).Hold(VK_UP);             // the best game: pushes until the well is full
        s.AtMs(25000).Release(VK_UP);
        Press(s, 25500, 'R');
        s.AtMs(26000).Hold(VK_UP);           // another, pushed until it is over too
        s.AtMs(55000).Release(VK_UP);
        Press(s, 60000, 'B');
        s.AtMs(60500).Call([] {
            s_watchingBest = g_bWatching;
            REPLAYRESULT ended{};
            EndedResult(&ended);
            s_bestWatchedScore = ended.nScore;
        });
        Press(s, 61000, VK_ESCAPE);
        s.AtMs(61500).Call([] {
            s_scoreAfterBest = g_nScore;
            s_recordingAfterBest = g_bRecording && !g_bWatching;
        });
        Press(s, 62000, VK_ESCAPE);
        s.Limits(120000, 20000);
        FreshStart();
        headless::SetScript(std::move(s));
        EXPECT_EQ(RunWinMain(), 0);
        ASSERT_GE(g_nScoreCount, 2) << "both games scored";
        EXPECT_TRUE(s_watchingBest) << "B on the end picture watches";
        EXPECT_EQ(s_bestWatchedScore, g_aScores[0].nScore) << "the game behind the best score";
        EXPECT_EQ(s_scoreAfterBest, 0) << "then a new game";
        EXPECT_TRUE(s_recordingAfterBest) << "which is recorded as any game";
    });
}

}  // namespace

namespace {

bool s_watchedFromPause = false, s_pausedAfterBest = true, s_newGameAfterBest = false;

// B on a paused end picture leaves that game paused, so the replay watched ends paused too.
TEST(Replay, BOnAPausedEndPictureThenEscGivesANewGameInPlayNotPaused)
{
    WorkFolder work;
    InFreshProcess([&] {
        EnterTestPictures();
        headless::Script s;
        s.AtMs(200).Hold(VK_UP);             // pushes until the well is full
        s.AtMs(25000).Release(VK_UP);
        Press(s, 26000, 'P');
        Press(s, 27000, 'B');
        s.AtMs(27500).Call([] { s_watchedFromPause = g_bWatching; });
        Press(s, 28000, VK_ESCAPE);
        s.AtMs(28500).Call([] {
            s_pausedAfterBest = g_bPaused;
            s_newGameAfterBest = g_nScore == 0 && !g_bGameOver && g_bRecording && !g_bWatching;
        });
        Press(s, 29000, VK_ESCAPE);
        s.Limits(120000, 20000);
        FreshStart();
        headless::SetScript(std::move(s));
        EXPECT_EQ(RunWinMain(), 0);
        EXPECT_TRUE(s_watchedFromPause) << "B on the paused end picture watches";
        EXPECT_TRUE(s_newGameAfterBest) << "Esc gives a new game";
        EXPECT_FALSE(s_pausedAfterBest) << "in play, as R on a paused game gives";
    });
}

}  // namespace
