// Settings that outlive the run, and where the program keeps its files: whole runs of WinMain.
#include <gtest/gtest.h>

#include <windows.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/testing/testing.h"
#include "headless/headless.h"
#include "support/fresh_start.h"
#include "support/game_harness.h"
#include "support/scratch.h"

#include "game/game.h"
#include "game/keyboard.h"
#include "game/scores.h"
#include "game/settings.h"
#include "game/sound.h"

using namespace harness;
namespace fs = std::filesystem;

namespace {

// Scores and settings folders that outlive each run of the program, gone with the scope. The runs
// make their own picture folders: a child's exit removes those it made.
using Folders = KeptFolders;

// The path is worked out from the environment on every call, so it follows the folders the running
// test has set. XDG_CONFIG_HOME must be set at that moment: a path cannot be made from the null
// pointer getenv gives for an unset variable.
fs::path ConfigFile()
{
    return fs::path(std::getenv("XDG_CONFIG_HOME")) / "plomek" / "settings.ini";
}

// Replaces the whole file, so whatever an earlier run saved there is gone.
void WriteSettings(const std::string& text)
{
    // A file stream does not make missing folders, so they come first. The stream is a temporary,
    // closed at the end of its statement, which puts the text on disk before a run can look for
    // it.
    fs::create_directories(ConfigFile().parent_path());
    std::ofstream(ConfigFile(), std::ios::binary) << text;
}

// A run of the whole program in a process of its own: `script` then Esc at frame 40, with the
// folders for scores and settings as this process has them (or has them unset).
void RunProgram(const std::function<void(headless::Script&)>& script)
{
    // Copied into strings before the child changes its environment, because setenv may spoil what
    // getenv returned. Inside the child the two pointers are tested only for null, to tell an
    // unset variable from an empty one.
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::string dataValue = data ? data : "", configValue = config ? config : "";
    InFreshProcess([&] {
        harness::FreshStart();
        EnterTestPictures();
        // Set after FreshStart and EnterTestPictures, so that the run sees this process's folders
        // whatever those two do to the environment.
        if (data) setenv("XDG_DATA_HOME", dataValue.c_str(), 1);
        else unsetenv("XDG_DATA_HOME");
        if (config) setenv("XDG_CONFIG_HOME", configValue.c_str(), 1);
        else unsetenv("XDG_CONFIG_HOME");
        headless::Script s;
        script(s);
        // Esc ends the run, so the steps of a script have to come before frame 40. It works
        // because Esc stays the quit key in every test here: the files that ask for another quit
        // key are ones the game turns down.
        s.AtFrame(40).Hold(VK_ESCAPE);
        headless::SetScript(s);
        EXPECT_EQ(RunWinMain(), 0);
    });
}

}  // namespace

TEST(Settings, TheRepeatDelaySetWithJIsThereAfterARestart)
{
    Folders folders;
    RunProgram([](headless::Script& s) {
        // The delay starts at 70 and grows by one for each frame J is down: frames 5 to 15 make
        // ten, hence 80.
        s.AtFrame(5).Hold('J');
        s.AtFrame(15).Release('J');
    });
    // Read after the child has ended, so the value must have reached the disk and not just the
    // game's memory.
    EXPECT_NE(support::ReadFile(ConfigFile()).find("delay=80"), std::string::npos) << support::ReadFile(ConfigFile());
    RunProgram([](headless::Script& s) {
        // Checked at frame 1, before any key is down. This is a new process, so 80 can come only
        // from the file, whose one delay entry sets both the move and the turn delay.
        s.AtFrame(1).Call([] {
            EXPECT_EQ(g_nMoveDelay, 80);
            EXPECT_EQ(g_nTurnDelay, 80);
            EXPECT_TRUE(plat::DebugLines().empty());
        });
    });
}

TEST(Settings, SoundTurnedOffWithMStaysOffAndComesBackWithM)
{
    Folders folders;
    RunProgram([](headless::Script& s) {
        s.AtFrame(5).Hold('M');
        s.AtFrame(8).Release('M');
    });
    // The heading, the entry and the line end are matched as one piece, so on=0 has to stand
    // directly under [sound] with nothing after the digit.
    EXPECT_NE(support::ReadFile(ConfigFile()).find("[sound]\non=0\n"), std::string::npos) << support::ReadFile(ConfigFile());
    RunProgram([](headless::Script& s) {
        s.AtFrame(1).Call([] { EXPECT_FALSE(g_bSoundOn); });
        s.AtFrame(5).Hold('M');
        s.AtFrame(8).Release('M');
    });
    EXPECT_NE(support::ReadFile(ConfigFile()).find("[sound]\non=1\n"), std::string::npos) << support::ReadFile(ConfigFile());
    // Moved to another key, the sound goes with it; M is then a key like any other.
    WriteSettings("[keys]\nsound=N\n");
    // The new file has no [sound] section, so the sound starts at its default, on, and not at what
    // the run before saved.
    RunProgram([](headless::Script& s) {
        s.AtFrame(5).Hold('M').AtFrame(8).Release('M');
        s.AtFrame(10).Call([] { EXPECT_TRUE(g_bSoundOn); });
        // N is down for two frames, so a switch on every frame held would end with the sound on
        // again. Finding it off at frame 16 shows that one press counts once.
        s.AtFrame(12).Hold('N').AtFrame(14).Release('N');
        s.AtFrame(16).Call([] { EXPECT_FALSE(g_bSoundOn); });
    });
}

TEST(Settings, WithoutAFileNothingChangesAndNoFileIsMade)
{
    Folders folders;
    RunProgram([](headless::Script& s) {
        // The defaults that the other tests start from: a delay of 70 and the built-in keys. A
        // missing file is an ordinary case, so it must not put out a line as a bad one does.
        s.AtFrame(1).Call([] {
            EXPECT_EQ(g_nMoveDelay, 70);
            EXPECT_EQ(g_anKeys[KEY_LEFT], VK_LEFT);
            EXPECT_EQ(g_anKeys[KEY_PAUSE], 'P');
            EXPECT_FALSE(g_bSettingsRead);
            EXPECT_TRUE(plat::DebugLines().empty());
        });
    });
    // The folder is checked and not just the file, so making an empty folder would fail too.
    EXPECT_FALSE(fs::exists(ConfigFile().parent_path())) << "an untouched game writes nothing";
    // No key but Esc is pressed in this run, so the score stays at nothing and no table is due.
    EXPECT_FALSE(fs::exists(fs::path(std::getenv("XDG_DATA_HOME")) / "plomek")) << "nor does a game of no points";
}

TEST(Settings, ABadFileGivesTheDefaultsAndOneLine)
{
    // The text is a std::string and not a char pointer because the first case has zero bytes
    // inside it, where a C string would end.
    struct BadFile { const char* what; std::string text; };
    // The first literal is split after \x7f because the E that follows would be read as one more
    // hex digit. Its length, 16, is given so that the zero bytes are kept.
    const BadFile kFiles[] = {
        {"garbage", std::string("\x7f" "ELF\x02\x01\x01\0\0\0\xff\xfe\n\n\x01\x02", 16)},
        {"unknown names", "[game]\ndelay=70\nspeed=9\n[colours]\nwell=red\n"},
        {"a delay out of range", "[game]\ndelay=0\n"},
        {"a delay just past the top", "[game]\ndelay=100001\n"},
        {"a delay far out of range", "[game]\ndelay=99999999999999999999\n"},
        {"a delay that is no number", "[game]\ndelay=fast\n"},
        {"a window that is neither 0 nor 1", "[display]\nwindow=2\n"},
        {"sound that is neither on nor off", "[sound]\non=yes\n"},
        {"sound given the key of another action", "[keys]\nsound=P\n"},
        {"an unknown key name", "[keys]\nleft=Hyperspace\n"},
        {"a key given twice", "[keys]\nleft=H\nright=H\n"},
        {"a key another action has", "[keys]\nturn=R\n"},
        {"the Pause key, which keeps its meaning", "[keys]\nquit=Pause\n"},
    };
    for (const auto& f : kFiles) {
        SCOPED_TRACE(f.what);
        // Made inside the loop, so that a case cannot find what the one before it left behind.
        Folders folders;
        WriteSettings(f.text);
        RunProgram([](headless::Script& s) {
            s.AtFrame(1).Call([] {
                EXPECT_EQ(g_nMoveDelay, 70);
                EXPECT_EQ(g_nTurnDelay, 70);
                EXPECT_TRUE(g_bSoundOn);
                // In the order of the action numbers, which the settings file calls slower,
                // faster, new, right, left, up, turn, turnback, quit, pause and sound. The whole
                // table is compared because a refused key must not disturb its neighbours either.
                const int kDefaults[KEY_COUNT] = {'J', 'K', 'R', VK_RIGHT, VK_LEFT, VK_UP, VK_SPACE, 'A', VK_ESCAPE, 'P', 'M'};
                for (int i = 0; i < KEY_COUNT; i++)
                    EXPECT_EQ(g_anKeys[i], kDefaults[i]) << "action " << i;
                // One line per file, not per fault: the second case has both an unknown entry and
                // an unknown section. ASSERT leaves the lambda on a wrong count, so the index
                // below is never used on an empty list.
                ASSERT_EQ(plat::DebugLines().size(), 1u);
                // rfind with position 0 can match only at the start, so this asks whether the line
                // begins with the prefix.
                EXPECT_EQ(plat::DebugLines()[0].rfind("settings: ", 0), 0u) << plat::DebugLines()[0];
            });
        });
    }
}

TEST(Settings, EachEndOfEachRangeIsTaken)
{
    struct EdgeFile { const char* text; int delay; BOOL sound; };
    // The delays 1 and 100000 are the neighbours of 0 and 100001, which the test above expects to
    // be refused. Together they pin both limits of the range.
    const EdgeFile kFiles[] = {
        {"[game]\ndelay=1\n", 1, TRUE},
        {"[game]\ndelay=100000\n", 100000, TRUE},
        {"[display]\nwindow=0\n", 70, TRUE},
        {"[display]\nwindow=1\n", 70, TRUE},
        {"[sound]\non=0\n", 70, FALSE},
        {"[sound]\non=1\n", 70, TRUE},  // as the game itself writes it
    };
    for (const auto& f : kFiles) {
        SCOPED_TRACE(f.text);
        Folders folders;
        WriteSettings(f.text);
        RunProgram([f](headless::Script& s) {
            s.AtFrame(1).Call([f] {
                EXPECT_EQ(g_nMoveDelay, f.delay);
                EXPECT_EQ(g_nTurnDelay, f.delay);
                EXPECT_EQ(g_bSoundOn, f.sound);
                // The streamed text is evaluated only when the expectation fails, and then there
                // is a line to index.
                EXPECT_TRUE(plat::DebugLines().empty()) << plat::DebugLines()[0];
            });
        });
    }
}

// Scores go under the login name, or the one [player] gives; the name is kept to 12 characters.
TEST(Settings, ScoresGoUnderTheLoginNameOrTheOneGiven)
{
    const passwd* me = getpwuid(geteuid());
    ASSERT_NE(me, nullptr);
    // Cut to 12 characters like a name from the file, or a longer login would never match. Copying
    // also matters because getpwuid returns storage that a later call may overwrite.
    const std::string login = std::string(me->pw_name).substr(0, 12);
    struct NameCase { const char* file; std::string name; };
    // A null file means none is written. "Bartholomew" has 11 letters, so the cut at 12 keeps the
    // space after it, and an empty name falls back to the login.
    const NameCase kNames[] = {
        {nullptr, login},
        {"[game]\ndelay=70\n", login},
        {"[player]\nname=Ann Lee\n", "Ann Lee"},
        {"[player]\nname=Bartholomew the Third\n", "Bartholomew "},
        {"[player]\nname=\n", login},
    };
    for (const auto& c : kNames) {
        SCOPED_TRACE(c.file ? c.file : "no settings file");
        Folders folders;
        if (c.file) WriteSettings(c.file);
        const std::string name = c.name;
        RunProgram([name](headless::Script& s) {
            s.AtFrame(1).Call([name] {
                // The space left by the cut is not part of the name in the game: for "Bartholomew
                // " the last other character is at 10, so 11 characters stay.
                EXPECT_EQ(std::string(g_szPlayerName), name.substr(0, name.find_last_not_of(' ') + 1));
                EXPECT_TRUE(plat::DebugLines().empty()) << plat::DebugLines()[0];
            });
            // Holding Up earns points. Without them no table would be written and there would be
            // nothing to read below.
            s.AtFrame(2).Hold(VK_UP);
            s.AtFrame(20).Release(VK_UP);
        });
        const std::string table = support::ReadFile(fs::path(std::getenv("XDG_DATA_HOME")) / "plomek" / "scores");
        EXPECT_EQ(table.rfind("plomek scores 2\n", 0), 0u) << table;
        const std::string trimmed = name.substr(0, name.find_last_not_of(' ') + 1);
        // The folders began empty, so the table's last line is this run's. The 2 stands for the
        // space before the name and the newline after it: for "Ann Lee", 7 characters, the last 9
        // are compared.
        EXPECT_EQ(table.substr(table.size() - trimmed.size() - 2), " " + trimmed + "\n") << table;
    }
}

TEST(Settings, KeysCanBeMovedAndTheMovedOnesWork)
{
    Folders folders;
    // Two actions may swap their keys; the keypad stays as it was.
    WriteSettings("; mine\n[keys]\nleft=D\nright=G\nturn=a\nturnback=Space\npause=F5\n");
    RunProgram([](headless::Script& s) {
        s.AtFrame(1).Call([] {
            EXPECT_EQ(g_anKeys[KEY_LEFT], 'D');
            EXPECT_EQ(g_anKeys[KEY_RIGHT], 'G');
            // The file says a small a, and the key is stored as the capital.
            EXPECT_EQ(g_anKeys[KEY_TURN], 'A');
            EXPECT_EQ(g_anKeys[KEY_TURNBACK], VK_SPACE);
            // The function keys have consecutive codes, so F5 is four past F1.
            EXPECT_EQ(g_anKeys[KEY_PAUSE], VK_F1 + 4);
            EXPECT_TRUE(plat::DebugLines().empty());
        });
        s.AtFrame(3).Hold('D');
        s.AtFrame(10).Call([] { EXPECT_LT(g_nPieceX, 264) << "D moves the piece left"; });
        s.AtFrame(10).Release('D');
        // J was not moved and still slows the game: two frames down take the delay from 70 to 72.
        s.AtFrame(12).Hold('J');
        s.AtFrame(14).Release('J');
    });
    const std::string saved = support::ReadFile(ConfigFile());
    // Position 0 means that saving put nothing ahead of the player's comment and keys. The [game]
    // section was not in the file, so the save has to add it.
    EXPECT_EQ(saved.find("; mine\n[keys]\nleft=D\n"), 0u) << "the player's own lines stay:\n" << saved;
    EXPECT_NE(saved.find("[game]\ndelay=72\n"), std::string::npos) << saved;
}

TEST(Settings, NothingIsWrittenIntoAReadOnlyHome)
{
    // The folders given by XDG_DATA_HOME and XDG_CONFIG_HOME take everything; HOME stays as it was.
    Folders folders;
    const fs::path home = folders.root / "home";
    fs::create_directories(home);
    // This replaces the mode instead of adding to it, so the owner loses the right to write.
    fs::permissions(home, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const char* realHome = std::getenv("HOME");
    const std::string saved = realHome ? realHome : "";
    setenv("HOME", home.c_str(), 1);
    // Up earns a score and J changes the delay, so the run has something to write to both files.
    const auto playAScoringGame = [](headless::Script& s) {
        s.AtFrame(2).Hold(VK_UP).Hold('J');
        s.AtFrame(20).Release(VK_UP).Release('J');
    };
    RunProgram(playAScoringGame);
    EXPECT_TRUE(fs::is_empty(home));
    EXPECT_TRUE(fs::exists(ConfigFile()));
    EXPECT_TRUE(fs::exists(fs::path(std::getenv("XDG_DATA_HOME")) / "plomek" / "scores"));

    // With no XDG folders the defaults are under HOME; one that cannot be written costs the
    // scores and settings of this run, not the game. (As root a mode does not stop writing, so
    // there HOME is a folder no one can write into.)
    const std::string data = std::getenv("XDG_DATA_HOME"), config = std::getenv("XDG_CONFIG_HOME");
    // RunProgram passes the absence on to the child. ConfigFile must not be called until the
    // variables are set again.
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CONFIG_HOME");
    const fs::path readOnly = geteuid() == 0 ? fs::path("/proc") : home;
    setenv("HOME", readOnly.c_str(), 1);
    RunProgram(playAScoringGame);
    // As root the second run had /proc for its HOME, so this folder would say nothing about it.
    if (readOnly == home) {
        EXPECT_TRUE(fs::is_empty(home));
    }

    // The checks above are EXPECTs, which carry on after a failure, so the environment is put back
    // for later tests even then.
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    if (realHome) setenv("HOME", saved.c_str(), 1);
    else unsetenv("HOME");
}

// A change the settings file cannot take is said in one line, and the file keeps every byte.
TEST(Settings, AChangeThatCannotBeKeptIsSaidAndTheFileLeftAsItIs)
{
    // The long run of dashes stands behind a semicolon, as a comment, so size is the one thing
    // wrong with the first file.
    const struct { const char* what; std::string text; bool readOnly; const char* said; } kFiles[] = {
        {"larger than the game reads", "[game]\ndelay=3\n;" + std::string(70 * 1024, '-') + "\n", false,
         "is larger than the game reads and is left as it is; not kept: delay="},
        {"read-only", "; mine\n[game]\ndelay=3\n", true,
         "cannot be read or written and is left as it is; not kept: delay="},
    };
    for (const auto& c : kFiles) {
        SCOPED_TRACE(c.what);
        Folders folders;
        WriteSettings(c.text);
        if (c.readOnly) fs::permissions(ConfigFile(), fs::perms::owner_read);
        const std::string data = std::getenv("XDG_DATA_HOME"), config = std::getenv("XDG_CONFIG_HOME");
        const std::string said = c.said;
        // Written out here because the lines are looked at after RunWinMain has returned, and
        // RunProgram offers no step there.
        InFreshProcess([&] {
            harness::FreshStart();
            EnterTestPictures();
            setenv("XDG_DATA_HOME", data.c_str(), 1);
            setenv("XDG_CONFIG_HOME", config.c_str(), 1);
            headless::Script s;
            s.AtFrame(5).Hold('J');
            s.AtFrame(15).Release('J');
            s.AtFrame(40).Hold(VK_ESCAPE);
            headless::SetScript(s);
            EXPECT_EQ(RunWinMain(), 0);
            int lines = 0;
            // Other lines may appear; just those from the settings are counted, and there must be
            // exactly one.
            for (const auto& line : plat::DebugLines())
                if (line.rfind("settings: ", 0) == 0) {
                    lines++;
                    EXPECT_NE(line.find(said), std::string::npos) << line;
                }
            EXPECT_EQ(lines, 1);
        });
        fs::permissions(ConfigFile(), fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(support::ReadFile(ConfigFile()), c.text);
    }
}

// However many actions ask for one key, every one of them keeps its own, and it is said once.
TEST(Settings, AKeyAskedForByManyActionsGoesToNoneOfThem)
{
    // The names come in action order, not file order: left is written before right but named after
    // it. In the last case new is not in the file at all; it takes part through its default key,
    // R.
    const struct { const char* file; const char* said; } kClashes[] = {
        {"[keys]\nslower=X\nfaster=X\nnew=X\nright=X\nleft=X\nup=X\nturn=X\nturnback=X\nquit=X\npause=X\nsound=X\n",
         "slower, faster, new, right, left, up, turn, turnback, quit, pause and sound ask for the same key"},
        {"[keys]\nquit=X\npause=X\nsound=X\n", "quit, pause and sound ask for the same key"},
        {"[keys]\nturn=X\nsound=X\n", "turn and sound ask for the same key"},
        {"[keys]\nleft=H\nright=H\n", "right and left ask for the same key"},
        {"[keys]\nturn=R\n", "new and turn ask for the same key"},
    };
    for (const auto& c : kClashes) {
        SCOPED_TRACE(c.file);
        Folders folders;
        WriteSettings(c.file);
        const std::string said = c.said;
        RunProgram([said](headless::Script& s) {
            s.AtFrame(1).Call([said] {
                const int kDefaults[KEY_COUNT] = {'J', 'K', 'R', VK_RIGHT, VK_LEFT, VK_UP, VK_SPACE, 'A', VK_ESCAPE, 'P', 'M'};
                for (int i = 0; i < KEY_COUNT; i++) EXPECT_EQ(g_anKeys[i], kDefaults[i]) << "action " << i;
                ASSERT_EQ(plat::DebugLines().size(), 1u);
                const std::string& line = plat::DebugLines()[0];
                const size_t at = line.find(said);
                EXPECT_NE(at, std::string::npos) << line;
                // The search goes on from the end of the first match, so a second clash message in
                // the same line would be found.
                EXPECT_EQ(line.find(" ask for the same key", at + said.size()), std::string::npos)
                    << "said once: " << line;
            });
        });
    }
}

// A display that goes away ends the program at once (the SDL backend), after what is kept is written.
TEST(Settings, ADisplayLostForGoodKeepsTheScoreAndTheSettings)
{
    Folders folders;
    const fs::path scores = fs::path(std::getenv("XDG_DATA_HOME")) / "plomek" / "scores";
    RunProgram([scores](headless::Script& s) {
        s.AtFrame(2).Hold(VK_UP).Hold('J');
        s.AtFrame(20).Release(VK_UP).Release('J');
        // Both keys are up by frame 25 and Esc comes at 40, so anything on disk after the call was
        // written by endSession and not by the normal exit.
        s.AtFrame(25).Call([scores] {
            ASSERT_GT(g_nScore, 0);
            // Must come before the call: without it a table written earlier in the run could pass
            // for one that endSession wrote.
            ASSERT_FALSE(fs::exists(scores));
            ASSERT_NE(headless::WindowLaunch().endSession, nullptr);
            headless::WindowLaunch().endSession();
            // The newline before and the space after make the score a whole field, so 40 would not
            // be found inside 140.
            EXPECT_NE(support::ReadFile(scores).find("\n" + std::to_string(g_nScore) + " "), std::string::npos)
                << support::ReadFile(scores);
            EXPECT_NE(support::ReadFile(ConfigFile()).find("delay="), std::string::npos);
        });
    });
}
