// The table of kept scores: its order, its file, and files that are not a table.
#include <gtest/gtest.h>

#include <windows.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/testing/testing.h"
#include "support/fresh_start.h"
#include "support/game_harness.h"
#include "support/scratch.h"

#include "game/game.h"
#include "game/scores.h"

namespace fs = std::filesystem;

namespace {

// Checks the score table from both sides: the globals that hold it in memory and the bytes it
// leaves on disk. One helper flattens the table to lines of score and date, another builds the
// exact file expected for it, so a single string comparison covers order, count and content. The
// fixture empties the table before a test; a test may then put a file in place, load it, and end a
// game through PlayTo. Loading comes before playing, because the load decides whether scores are
// kept and what a later write is merged against.
std::string TableText()
{
    std::string s;
    for (int i = 0; i < g_nScoreCount; i++)
        s += std::to_string(g_aScores[i].nScore) + " " + g_aScores[i].szDate + "\n";
    return s;
}

// The table as the game writes it now: version 2, each entry's figures ('-' for none) and name.
std::string WrittenText()
{
    std::string s = "plomek scores 2\n";
    // A figure below zero means none was recorded: -1 gives "-", while 0 is a real figure and
    // gives "0".
    const auto figure = [](int n) { return n < 0 ? std::string("-") : std::to_string(n); };
    for (int i = 0; i < g_nScoreCount; i++) {
        const SCOREENTRY& e = g_aScores[i];
        // The space before the name is added only when there is a name, so a line without one ends
        // at its last figure. A space with nothing after it makes the loader refuse the file.
        s += std::to_string(e.nScore) + " " + e.szDate + " " + figure(e.nRows) + " " + figure(e.nPieces) + " " +
             figure(e.nSeconds) + (e.szName[0] ? std::string(" ") + e.szName : "") + "\n";
    }
    return s;
}

// Fresh layer, empty table, folders of this test alone (harness::TestPictures points XDG there).
struct ScoresTest : ::testing::Test {
    // Must stay declared before `file`: members are initialized in order of declaration, and
    // `file` reads XDG_DATA_HOME, which this object has to have set by then.
    harness::TestPictures pictures;
    fs::path file = fs::path(std::getenv("XDG_DATA_HOME")) / "plomek" / "scores";

    void SetUp() override
    {
        harness::FreshStart();
        g_nScoreCount = 0;
        LoadScores();
        StartScoreEntry();
    }
    // Puts exact bytes where the table belongs, making the folder again since several tests remove
    // it. The stream is a temporary, so it is flushed and closed before the next LoadScores can
    // look at the file.
    void WriteRaw(const std::string& bytes)
    {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }
    std::string ReadRaw(const fs::path& p) const { return support::ReadFile(p); }
    std::vector<fs::path> SetAsideFiles() const
    {
        std::vector<fs::path> found;
        // A directory_iterator throws on a folder that does not exist, and no folder simply means
        // nothing was set aside.
        if (!fs::exists(file.parent_path())) return found;
        // rfind with position 0 can match only at the start, so this is a prefix test. The
        // iterator gives no fixed order; a caller that cares must sort.
        for (const auto& e : fs::directory_iterator(file.parent_path()))
            if (e.path().filename().string().rfind("scores.damaged-", 0) == 0) found.push_back(e.path());
        return found;
    }
    // A game that ends with `score`: its entry goes into the table and the file.
    void PlayTo(int score)
    {
        // Begins an entry of its own for this game. Without it RecordScore would move the entry of
        // the game before, as the tests that call RecordScore directly rely on.
        StartScoreEntry();
        g_nScore = score;
        RecordScore();
    }
};

}  // namespace

TEST_F(ScoresTest, TheTableKeepsTenBestFirstAndEqualScoresInTheOrderMade)
{
    // After the first ten rows the lowest score is 100, so 50 and the second 100 are refused. 1000
    // then pushes out 100, which leaves 200 last, and 250 pushes out 200 in turn. `ranks` is
    // whether InsertScore says the score got in.
    struct Insert { int score; const char* date; bool ranks; };
    const Insert kInserts[] = {
        {500, "2026-01-01", true}, {900, "2026-01-02", true}, {500, "2026-01-03", true},  // a tie goes below
        {100, "2026-01-04", true}, {700, "2026-01-05", true}, {300, "2026-01-06", true},
        {200, "2026-01-07", true}, {800, "2026-01-08", true}, {600, "2026-01-09", true},
        {400, "2026-01-10", true},                         // ten now
        {50, "2026-01-11", false},                         // an eleventh below them all is dropped
        {100, "2026-01-12", false},                        // equal to the last: the older one stays
        {1000, "2026-01-13", true},                        // a new best pushes the lowest out
        {0, "2026-01-14", false},                          // nothing scored, nothing kept
        {250, "2026-01-15", true},                         // above the last alone: it lands tenth
    };
    for (const auto& in : kInserts)
        EXPECT_EQ(InsertScore(in.score, in.date), in.ranks ? TRUE : FALSE) << in.score << " " << in.date;
    EXPECT_EQ(TableText(),
              "1000 2026-01-13\n900 2026-01-02\n800 2026-01-08\n700 2026-01-05\n600 2026-01-09\n"
              "500 2026-01-01\n500 2026-01-03\n400 2026-01-10\n300 2026-01-06\n250 2026-01-15\n");
}

// The row a game's score takes is the one marked on the end pictures.
TEST_F(ScoresTest, AGameIsMarkedOnTheRowItsScoreTook)
{
    // Ranks count from 0, and -1 means no row was taken. With 1000, 900 and 800 kept, 950 lands on
    // row 1, while another 900 goes below the first one, on row 2. A full table runs down to 100,
    // so 150 takes row 9 and 100 takes none.
    const struct { const char* what; int kept; int score; int rank; } kGames[] = {
        {"between two", 3, 950, 1},
        {"equal to a kept one: below it, as the newer", 3, 900, 2},
        {"equal to the lowest of a full table: not kept", 10, 100, -1},
        {"above the lowest of a full table: tenth", 10, 150, 9},
        {"tenth of nine", 9, 50, 9},
    };
    for (const auto& g : kGames) {
        SCOPED_TRACE(g.what);
        g_nScoreCount = 0;
        for (int i = 0; i < g.kept; i++) ASSERT_TRUE(InsertScore(1000 - 100 * i, "2026-01-01"));  // 1000, 900, ...
        PlayTo(g.score);
        EXPECT_EQ(g_nGameRank, g.rank) << TableText();
    }
}

TEST_F(ScoresTest, AGamesScoreIsKeptWithItsDateAndReadBackTheSame)
{
    ASSERT_TRUE(InsertScore(700, "2025-03-04"));
    ASSERT_TRUE(InsertScore(300, "2024-11-30"));
    PlayTo(500);
    EXPECT_EQ(g_nGameRank, 1) << "the new entry is the one marked";
    // Pushes after the end move the same entry up, under its first date; they add no second one.
    g_nScore = 900;
    // There is no StartScoreEntry in between, so this is still the same game: its 500 becomes 900
    // and rises from row 1 to row 0, and the count stays at three instead of going to four.
    RecordScore();
    EXPECT_EQ(g_nScoreCount, 3);
    EXPECT_EQ(g_nGameRank, 0);
    const std::string today = g_aScores[0].szDate;

    const std::string written = TableText();
    // Emptied first, so that whatever the comparison sees has come from the file and not from the
    // table still in memory.
    g_nScoreCount = 0;
    LoadScores();
    EXPECT_EQ(TableText(), written);
    EXPECT_EQ(TableText(), "900 " + today + "\n700 2025-03-04\n300 2024-11-30\n");
    EXPECT_EQ(ReadRaw(file), WrittenText());
    EXPECT_TRUE(plat::DebugLines().empty());
}

// Each way a write can stop half way: the table on disk stays the one before, whole.
TEST_F(ScoresTest, AWriteThatFailsLeavesTheOldTableReadable)
{
    // `skip` is how many calls of that operation succeed before the failure. Each row stops the
    // save at another stage, from opening the file to moving it into place.
    const struct { const char* operation; int skip; } kFaults[] = {
        {"WriteFile", 2},         // the header and one line written, then the disk is full
        {"WriteFile", 0},
        {"FlushFileBuffers", 0},
        {"CloseHandle", 0},
        {"MoveFileExA", 0},       // all written, but never put in place
        {"CreateFileA", 0},
    };
    // Three entries, so that a save stopped after the header and one line would leave a file
    // plainly shorter than the old one.
    PlayTo(300);
    PlayTo(200);
    PlayTo(100);
    const std::string before = ReadRaw(file);
    ASSERT_EQ(before, WrittenText());
    for (const auto& f : kFaults) {
        SCOPED_TRACE(std::string(f.operation) + " after " + std::to_string(f.skip));
        plat::ClearFaults();
        plat::ArmFault({f.operation, "", 0, f.skip, -1});
        EXPECT_FALSE(SaveScores());
        // Cleared before the checks, because LoadScores below opens its file through the same
        // calls and has to find them working.
        plat::ClearFaults();
        EXPECT_EQ(ReadRaw(file), before);
        // The lock file may stay beside the table. Any other name would be a remnant of the failed
        // save.
        for (const auto& e : fs::directory_iterator(file.parent_path())) {
            const std::string name = e.path().filename().string();
            EXPECT_TRUE(name == "scores" || name == "scores.lock") << name << ": the half-written file is gone";
        }
        LoadScores();
        EXPECT_EQ(g_nScoreCount, 3);
    }
}

TEST_F(ScoresTest, AFileThatIsNotATableIsSetAsideAndAFreshOneBegins)
{
    // Taking 6 bytes off the end leaves the last line as "200 2026-". The 300 line before it is
    // still whole, yet no entry is taken over: a table is read entire or not at all.
    const std::string good = "plomek scores 1\n300 2026-05-01\n200 2026-05-02\n";
    // The garbage row passes its length of 11 because it begins with a NUL; without the length the
    // string would end there and repeat the empty case. `second` has a default so that only the
    // last row needs to name it.
    const struct { const char* what; std::string bytes; bool folder; bool second = false; } kFiles[] = {
        {"truncated in a line", good.substr(0, good.size() - 6), false},
        {"cut before its header ends", "plomek sco", false},
        {"binary garbage", std::string("\x00\xff\x13\x37PK\x03\x04\n\n\x01", 11), false},
        {"huge", "plomek scores 1\n" + std::string(1 << 20, '7'), false},
        {"a foreign table", "HIGHSCORES\nbob 300\n", false},
        {"eleven entries", "plomek scores 1\n" + [] {
             // Eleven lines, 1000 down to 990, each valid and in order, so the one thing wrong is
             // that there is one more than the table holds.
             std::string s;
             for (int i = 0; i < 11; i++) s += std::to_string(1000 - i) + " 2026-05-01\n";
             return s;
         }(), false},
        {"a score past the largest int", "plomek scores 1\n99999999999 2026-05-01\n", false},
        {"a date that is not one", "plomek scores 1\n300 2026-13-01\n", false},
        {"version 2 without its figures", "plomek scores 2\n300 2026-05-01\n", false},
        {"version 2 with a figure that is no number", "plomek scores 2\n300 2026-05-01 3 x 40\n", false},
        {"version 2 with a name of 13 characters", "plomek scores 2\n300 2026-05-01 3 9 40 abcdefghijklm\n", false},
        {"version 2 with a tab in a name", "plomek scores 2\n300 2026-05-01 3 9 40 ann\tlee\n", false},
        {"version 2 with an empty name after its space", "plomek scores 2\n300 2026-05-01 3 9 40 \n", false},
        {"a version of the future", "plomek scores 3\n300 2026-05-01 3 9 40 ann\n", false},
        {"empty", "", false},
        {"a folder in its place", "", true},
        {"the day's second damaged file: the first set aside stays", "plomek sco", false, true},
    };
    for (const auto& c : kFiles) {
        SCOPED_TRACE(c.what);
        // Files set aside by the case before live in this folder too and would upset the count of
        // them below.
        fs::remove_all(file.parent_path());
        const std::string first = "an earlier damaged table";
        // This load sets the first damaged file aside, which takes the day's first name and frees
        // the table's place for the second one.
        if (c.second) {
            WriteRaw(first);
            LoadScores();
        }
        // The folder has another inside it, so it is not empty and has to be moved away with its
        // content.
        if (c.folder) fs::create_directories(file / "inside");
        else WriteRaw(c.bytes);
        // Drops the debug lines so far, including the one from the extra load above, so that
        // exactly one line is left to expect from the load under test.
        plat::ResetForTests();

        LoadScores();
        EXPECT_EQ(g_nScoreCount, 0) << "a fresh table";
        EXPECT_TRUE(g_bScoresKept);
        ASSERT_EQ(plat::DebugLines().size(), 1u) << "one line says what happened";
        EXPECT_NE(plat::DebugLines()[0].find("set aside"), std::string::npos) << plat::DebugLines()[0];
        auto aside = SetAsideFiles();
        ASSERT_EQ(aside.size(), c.second ? 2u : 1u) << "the old file is kept under another name";
        std::sort(aside.begin(), aside.end());  // -1 before -2: the order they were set aside in
        if (c.folder) EXPECT_TRUE(fs::is_directory(aside.back()));
        else EXPECT_EQ(ReadRaw(aside.back()), c.bytes) << "kept as it was";
        if (c.second) {
            // The earlier file must keep its own bytes: using the same name twice on one day would
            // have overwritten it.
            EXPECT_EQ(ReadRaw(aside.front()), first);
        }

        // Setting a file aside must not end score keeping for the run: the next game writes a
        // proper table in the freed place.
        PlayTo(1234);
        EXPECT_EQ(ReadRaw(file), WrittenText());
    }
}

TEST_F(ScoresTest, ATableThatCannotBeReadIsNeitherReplacedNorLost)
{
    WriteRaw("plomek scores 1\n300 2026-05-01\n");
    plat::ArmFault({"CreateFileA", "", -1, 0, 1});  // INVALID_HANDLE_VALUE, as for a file we may not read
    LoadScores();
    EXPECT_FALSE(g_bScoresKept);
    EXPECT_EQ(plat::DebugLines().size(), 1u);
    // The fault struck one call only, so a write would succeed now if it were tried. The unchanged
    // file therefore shows that g_bScoresKept being false is what holds the save back.
    PlayTo(5000);
    EXPECT_EQ(ReadRaw(file), "plomek scores 1\n300 2026-05-01\n") << "not written over";
    EXPECT_TRUE(SetAsideFiles().empty());
}

TEST_F(ScoresTest, TheFileLivesWhereTheXdgRulesPutIt)
{
    // XDG_DATA_HOME when it is an absolute path; else ~/.local/share.
    const fs::path home = fs::path(std::getenv("XDG_CONFIG_HOME")).parent_path() / "home";
    fs::create_directories(home);
    const char* realHome = std::getenv("HOME");
    // Copied, since the pointer from getenv may not survive the setenv calls below. realHome is
    // used afterwards only to tell whether HOME was set at all.
    const std::string savedHome = realHome ? realHome : "";
    // Unset, empty and relative must all lead to the folder under HOME.
    const char* kUnset[] = {nullptr, "", "relative/data"};
    for (const char* value : kUnset) {
        SCOPED_TRACE(value ? value : "(unset)");
        const std::string data = std::getenv("XDG_DATA_HOME");
        setenv("HOME", home.c_str(), 1);
        if (value) setenv("XDG_DATA_HOME", value, 1);
        else unsetenv("XDG_DATA_HOME");
        LoadScores();
        PlayTo(77);
        EXPECT_TRUE(fs::exists(home / ".local/share/plomek/scores"));
        // Removed so that the next value has to make the file anew; one left from this pass would
        // satisfy the check by itself.
        fs::remove_all(home / ".local");
        // Put back on each pass, because the next one copies the variable into a std::string,
        // which must not be built from a null pointer.
        setenv("XDG_DATA_HOME", data.c_str(), 1);
    }
    if (realHome) setenv("HOME", savedHome.c_str(), 1);
    else unsetenv("HOME");
    LoadScores();
    PlayTo(88);
    EXPECT_TRUE(fs::exists(file));
}

namespace {

// Makes entries from score and date alone. The rest is zeroed, so the names are empty and the
// figures are 0, not the -1 that stands for none; the merge cases compare only scores and dates.
std::vector<SCOREENTRY> Entries(std::initializer_list<std::pair<int, const char*>> list)
{
    std::vector<SCOREENTRY> out;
    for (const auto& [score, date] : list) {
        SCOREENTRY e{};
        e.nScore = score;
        std::snprintf(e.szDate, sizeof e.szDate, "%s", date);
        out.push_back(e);
    }
    return out;
}

}  // namespace

// What this run changed since its base, made again on the table the file holds now.
TEST_F(ScoresTest, MergeKeepsWhatAnotherGameWroteAndWhatThisRunChanged)
{
    // The merge works on the difference between `base` and `mine`. With base 300, mine 900 and a
    // file of 300 and 100, this run dropped 300 and added 900, so the file's 300 goes and the
    // result is 900, 100. An entry in both base and mine is no change: if the file has lost it, it
    // is not brought back. Equal entries are counted, so three of 200 against two in the base add
    // exactly one.
    const struct {
        const char* what;
        std::vector<SCOREENTRY> base, mine, file;
        int rank;  // this game's place in `mine`
        const char* merged;
        int mergedRank;
    } kCases[] = {
        {"both added to an empty table", {}, Entries({{500, "2026-01-02"}}), Entries({{300, "2026-01-01"}}), 0,
         "500 2026-01-02\n300 2026-01-01\n", 0},
        {"the other's score above this one", {}, Entries({{300, "2026-01-02"}}), Entries({{500, "2026-01-01"}}), 0,
         "500 2026-01-01\n300 2026-01-02\n", 1},
        {"an equal score goes below the one already kept", {}, Entries({{300, "2026-01-02"}}),
         Entries({{300, "2026-01-01"}}), 0, "300 2026-01-01\n300 2026-01-02\n", 1},
        {"a score written before that moved up is not kept twice", Entries({{300, "2026-01-02"}}),
         Entries({{900, "2026-01-02"}}), Entries({{300, "2026-01-02"}, {100, "2026-01-01"}}), 0,
         "900 2026-01-02\n100 2026-01-01\n", 0},
        {"nothing changed here: the file's table stands", Entries({{300, "2026-01-02"}}),
         Entries({{300, "2026-01-02"}}), Entries({{700, "2026-01-03"}, {300, "2026-01-02"}}), 0,
         "700 2026-01-03\n300 2026-01-02\n", 1},
        {"two equal entries of the base, one of them this run's again", Entries({{200, "2026-01-01"}, {200, "2026-01-01"}}),
         Entries({{200, "2026-01-01"}, {200, "2026-01-01"}, {200, "2026-01-01"}}),
         Entries({{200, "2026-01-01"}, {200, "2026-01-01"}}), 2, "200 2026-01-01\n200 2026-01-01\n200 2026-01-01\n", 2},
        {"the file was taken away: this run's entries alone", Entries({{300, "2026-01-02"}}),
         Entries({{300, "2026-01-02"}, {100, "2026-01-05"}}), {}, 1, "100 2026-01-05\n", 0},
        {"ten in the file: one that ranks pushes the lowest out, one that does not is dropped", {},
         Entries({{450, "2026-02-01"}, {5, "2026-02-02"}}),
         Entries({{1000, "2026-01-01"}, {900, "2026-01-01"}, {800, "2026-01-01"}, {700, "2026-01-01"},
                  {600, "2026-01-01"}, {500, "2026-01-01"}, {400, "2026-01-01"}, {300, "2026-01-01"},
                  {200, "2026-01-01"}, {100, "2026-01-01"}}),
         1, "1000 2026-01-01\n900 2026-01-01\n800 2026-01-01\n700 2026-01-01\n600 2026-01-01\n500 2026-01-01\n"
            "450 2026-02-01\n400 2026-01-01\n300 2026-01-01\n200 2026-01-01\n", -1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        // MergeScores takes only the base and the file's entries as arguments. This run's own
        // table and its marked row are read from the globals and replaced there by the merged
        // ones.
        g_nScoreCount = static_cast<int>(c.mine.size());
        std::copy(c.mine.begin(), c.mine.end(), g_aScores);
        g_nGameRank = c.rank;
        MergeScores(c.base.data(), static_cast<int>(c.base.size()), c.file.data(), static_cast<int>(c.file.size()));
        EXPECT_EQ(TableText(), c.merged);
        EXPECT_EQ(g_nGameRank, c.mergedRank);
    }
}

// Things in the way of the table's file, left there by someone else: the score is kept all the
// same, in a regular file of its own, and what was in the way is neither followed nor waited on.
TEST_F(ScoresTest, WhatLiesWhereTheTemporaryFileOnceWentIsLeftAlone)
{
    // Kept outside the table's folder, so emptying that folder for each case does not remove it.
    const fs::path notes = file.parent_path().parent_path() / "notes.txt";
    // Opening a FIFO usually blocks until someone opens the other end, so code that used this path
    // would hang here and not merely fail a check. Writing through the link would show up in the
    // notes.
    const struct { const char* what; std::function<void(const fs::path&)> make; } kInTheWay[] = {
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
        {"a link to another file", [&](const fs::path& p) { fs::create_symlink(notes, p); }},
        {"a folder", [](const fs::path& p) { fs::create_directories(p); }},
    };
    for (const auto& c : kInTheWay) {
        SCOPED_TRACE(c.what);
        fs::remove_all(file.parent_path());
        fs::create_directories(file.parent_path());
        std::ofstream(notes) << "my notes\n";
        const fs::path old = file.string() + ".new";
        c.make(old);
        LoadScores();
        PlayTo(4321);
        ASSERT_EQ(g_nScoreCount, 1);
        EXPECT_EQ(g_aScores[0].nScore, 4321);
        EXPECT_EQ(ReadRaw(file), WrittenText());
        // symlink_status looks at the path itself. Plain is_regular_file would follow a link and
        // accept one that leads to a regular file.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
        EXPECT_EQ(ReadRaw(notes), "my notes\n");
        EXPECT_TRUE(fs::exists(fs::symlink_status(old))) << "still there, as it was";
    }
}

TEST_F(ScoresTest, ATableThatIsALinkOrAFifoIsNeitherFollowedNorWaitedOn)
{
    const fs::path notes = file.parent_path().parent_path() / "notes.txt";
    // A link to a table is read through; the new table then takes the link's place.
    fs::create_directories(file.parent_path());
    std::ofstream(notes) << "plomek scores 1\n300 2026-05-01\n";
    fs::create_symlink(notes, file);
    LoadScores();
    EXPECT_EQ(g_nScoreCount, 1);
    PlayTo(700);
    EXPECT_EQ(ReadRaw(notes), "plomek scores 1\n300 2026-05-01\n") << "the file the link named is left as it was";
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
    EXPECT_EQ(ReadRaw(file), WrittenText());

    // A FIFO is not a table: it cannot be read, so it stays and no score is kept this run.
    fs::remove(file);
    // Opened for reading in the ordinary way, a FIFO with no writer blocks, so a load that waited
    // on it would never return.
    ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    plat::ResetForTests();
    LoadScores();
    EXPECT_FALSE(g_bScoresKept);
    EXPECT_EQ(plat::DebugLines().size(), 1u);
    PlayTo(800);
    // Only the type is checked: reading the path, as the other tests do, would itself wait on the
    // FIFO.
    EXPECT_EQ(fs::symlink_status(file).type(), fs::file_type::fifo);
}

// Two games that end together, each a process of its own that read the table before either wrote.
TEST_F(ScoresTest, TwoGamesEndingTogetherBothKeepTheirScores)
{
    // How the two processes interleave is up to the scheduler, so the race is run many times over.
    for (int round = 0; round < 20; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        fs::remove_all(file.parent_path());
        // `ready` carries one byte from each child to say it has loaded the table. `go` never
        // carries data: the children wait for its end of file.
        int go[2], ready[2];
        ASSERT_EQ(pipe(go), 0);
        ASSERT_EQ(pipe(ready), 0);
        pid_t games[2];
        for (int g = 0; g < 2; g++) {
            games[g] = fork();
            ASSERT_GE(games[g], 0);
            if (games[g] == 0) {
                // A read sees end of file only when every copy of the write end is closed, so a
                // child that kept its own copy would wait on itself forever.
                close(go[1]);  // the parent's closing it is the signal to go
                // Loaded before the ready byte is sent, so both children hold the empty table
                // before either may write. The second to save can keep the other's score only by
                // taking in the file as it is by then.
                LoadScores();
                char c = 'r';
                bool ok = write(ready[1], &c, 1) == 1 && read(go[0], &c, 1) == 0;
                StartScoreEntry();
                g_nScore = 1000 + g;
                RecordScore();
                // _exit leaves at once: the child must not return into the test loop, nor run the
                // exit handlers or flush the buffered output it copied from the parent.
                _exit(ok && fs::exists(file) ? 0 : 1);
            }
        }
        char c;
        // One byte from each child, so after two reads both have loaded.
        for (int g = 0; g < 2; g++) ASSERT_EQ(read(ready[0], &c, 1), 1);
        close(go[0]);
        close(go[1]);  // both go at once
        for (pid_t pid : games) {
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        close(ready[0]);
        close(ready[1]);
        // The children changed only their own copies of the globals; the parent learns the result
        // from the file.
        LoadScores();
        ASSERT_EQ(g_nScoreCount, 2) << ReadRaw(file);
        // 1001 comes first whichever child saved first, as the order follows the score and not the
        // time of writing.
        EXPECT_EQ(g_aScores[0].nScore, 1001);
        EXPECT_EQ(g_aScores[1].nScore, 1000);
        for (const auto& e : fs::directory_iterator(file.parent_path())) {
            const std::string name = e.path().filename().string();
            EXPECT_TRUE(name == "scores" || name == "scores.lock") << name << " left behind";
        }
    }
}

// A table of the first version stays as it is, read with no names and no figures, until a new score
// enters it: then it is written whole as version 2, the old entries kept.
TEST_F(ScoresTest, AVersionOneTableIsReadAsItIsAndRewrittenOnlyWhenAScoreEnters)
{
    const std::string v1 = "plomek scores 1\n300 2026-05-01\n200 2026-05-02\n";
    // Ten entries from 1000 down to 100, so 50 finds no room.
    std::string full = "plomek scores 1\n";
    for (int i = 0; i < 10; i++) full += std::to_string(1000 - 100 * i) + " 2026-05-01\n";
    const struct { const char* what; std::string file; int score; bool rewritten; } kGames[] = {
        {"a game of no points", v1, 0, false},
        {"a score below a full table", full, 50, false},
        {"a score that enters", v1, 250, true},
    };
    for (const auto& g : kGames) {
        SCOPED_TRACE(g.what);
        fs::remove_all(file.parent_path());
        WriteRaw(g.file);
        LoadScores();
        ASSERT_GE(g_nScoreCount, 2);
        for (int i = 0; i < g_nScoreCount; i++) {
            EXPECT_STREQ(g_aScores[i].szName, "") << "no name is made up for an old score";
            // The first version has no figures, and -1 marks that; a rewrite then puts "-" for
            // each of them, as the expected "300 2026-05-01 - - -" shows.
            EXPECT_EQ(g_aScores[i].nRows, -1);
            EXPECT_EQ(g_aScores[i].nPieces, -1);
            EXPECT_EQ(g_aScores[i].nSeconds, -1);
        }
        SetPlayerName("ann");
        g_nRowsCleared = 3;
        g_nPiecesPlaced = 41;
        PlayTo(g.score);
        if (!g.rewritten) {
            // Compared byte for byte, so even a rewrite with the same entries under the version 2
            // header would fail.
            EXPECT_EQ(ReadRaw(file), g.file) << "left as it was";
            continue;
        }
        // 250 goes between 300 and 200, hence row 1. The date is taken from the entry and not from
        // the clock, so the check holds past midnight.
        const std::string today = g_aScores[1].szDate;
        // The game's seconds are not fixed here, so the line is checked in two parts: up to the
        // pieces as a prefix of the file, and from the name onwards with the find below.
        ASSERT_EQ(ReadRaw(file).rfind("plomek scores 2\n300 2026-05-01 - - -\n250 " + today + " 3 41 ", 0), 0u)
            << ReadRaw(file);
        EXPECT_EQ(ReadRaw(file), WrittenText());
        EXPECT_NE(ReadRaw(file).find(" ann\n200 2026-05-02 - - -\n"), std::string::npos) << ReadRaw(file);
    }
    EXPECT_TRUE(SetAsideFiles().empty());
    EXPECT_TRUE(plat::DebugLines().empty());
}

TEST_F(ScoresTest, ANameAndTheGamesFiguresAreKeptAndReadBack)
{
    SetPlayerName("Ann Lee");
    g_nRowsCleared = 12;
    g_nPiecesPlaced = 85;
    g_bGameOver = TRUE;
    // 143999 gives 143 because the division cuts off the rest; rounding would give 144.
    g_dwGameLength = 143999;  // the length counts whole seconds
    PlayTo(5000000);
    ASSERT_EQ(g_nScoreCount, 1);
    const std::string today = g_aScores[0].szDate;
    EXPECT_EQ(ReadRaw(file), "plomek scores 2\n5000000 " + today + " 12 85 143 Ann Lee\n");
    g_nScoreCount = 0;
    LoadScores();
    ASSERT_EQ(g_nScoreCount, 1);
    EXPECT_STREQ(g_aScores[0].szName, "Ann Lee");
    EXPECT_EQ(g_aScores[0].nRows, 12);
    EXPECT_EQ(g_aScores[0].nPieces, 85);
    EXPECT_EQ(g_aScores[0].nSeconds, 143);
    g_bGameOver = FALSE;
}

// A score that grows behind the end picture takes its replay's name with it; a game played into a
// table that is not kept (a replay watched, or verified) must leave the player's files alone.
TEST_F(ScoresTest, AGrownScoreForgetsTheOldReplayOnlyWhileTheTableIsKept)
{
    // Both passes first save 5000000 with the table kept; the flag is changed only afterwards, so
    // they differ in nothing but how the growth to 5200000 is treated.
    for (const BOOL kept : {TRUE, FALSE}) {
        g_nScoreCount = 0;
        LoadScores();
        PlayTo(5000000);
        ASSERT_EQ(g_nScoreCount, 1);
        // A replay is tied to its entry by score and date, so once the score has grown the old
        // name no longer fits any entry.
        const fs::path replay = file.parent_path() / "replays" / ("5000000-" + std::string(g_aScores[0].szDate) + ".replay");
        fs::create_directories(replay.parent_path());
        std::ofstream(replay, std::ios::binary) << "kept";
        g_bScoresKept = kept;
        g_nScore = 5200000;
        // Again without StartScoreEntry: the same entry grows from 5000000 to 5200000 and no
        // second one is made.
        RecordScore();
        EXPECT_EQ(fs::exists(replay), !kept) << "table kept: " << kept;
        fs::remove(replay);
        // The next pass expects exactly one entry after its game, so the saved table has to go as
        // well.
        fs::remove(file);
    }
    g_nScore = 0;
}

TEST(PlayerName, KeptAsGivenUpToTwelveCharactersAndShownInTheFontsOwn)
{
    // The limit counts characters, not bytes: thirteen of two bytes each are cut to twelve, which
    // is 24 bytes, and none is split. The kept name holds its bytes even where the font has no
    // glyph; only the shown form puts one "?" for each such character. A lone byte that is not
    // valid UTF-8 counts as one character too.
    const struct { const char* given; const char* kept; const char* shown; } kNames[] = {
        {"alice", "alice", "alice"},
        {"abcdefghijklmnop", "abcdefghijkl", "abcdefghijkl"},            // too long: cut to 12
        {"  Ann Lee  ", "Ann Lee", "Ann Lee"},
        {"tab\there\x7f", "tabhere", "tabhere"},                        // control characters go
        {"Jos\xc3\xa9", "Jos\xc3\xa9", "Jos?"},                         // UTF-8 the font lacks
        {"\xe5\xb1\xb1\xe7\x94\xb0", "\xe5\xb1\xb1\xe7\x94\xb0", "??"},  // one ? a character
        {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9",
         "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9",
         "????????????"},                                                // 13 of two bytes: 12 whole
        {"Jos\xe9", "Jos\xe9", "Jos?"},                                   // another code page's byte
        {"", "", ""},
    };
    for (const auto& n : kNames) {
        SCOPED_TRACE(n.given);
        SetPlayerName(n.given);
        EXPECT_STREQ(g_szPlayerName, n.kept);
        // Room enough for the longest result, twelve characters of one byte each and the
        // terminator.
        char shown[16];
        NameForScreen(g_szPlayerName, shown, sizeof(shown));
        EXPECT_STREQ(shown, n.shown);
    }
}
