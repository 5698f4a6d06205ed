// Files named as the system names them: joined with the folder's own separator, and so in every
// message that names one.
#include <gtest/gtest.h>

#include <windows.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/testing/testing.h"
#include "support/fresh_start.h"
#include "support/game_harness.h"
#include "headless/headless.h"

#include "game/game.h"
#include "game/paths.h"
#include "game/scores.h"
#include "game/settings.h"

namespace fs = std::filesystem;

TEST(Paths, ANameGoesOnWithTheSeparatorOfItsFolder)
{
    struct JoinCase { const char* folder; const char* name; const char* joined; };
    const JoinCase kCases[] = {
        {"/home/u/.config", "plomek", "/home/u/.config/plomek"},
        {"/home/u/.config/plomek", "settings.ini", "/home/u/.config/plomek/settings.ini"},
        {"/", "plomek", "/plomek"},
        {"C:\\Users\\u\\AppData\\Roaming", "plomek", "C:\\Users\\u\\AppData\\Roaming\\plomek"},
        {"C:\\Users\\u\\AppData\\Local\\plomek", "scores", "C:\\Users\\u\\AppData\\Local\\plomek\\scores"},
        {"C:\\", "plomek", "C:\\plomek"},
        // Windows takes both; a folder that has a backslash anywhere is a Windows one.
        {"C:\\Users/u", "plomek", "C:\\Users/u\\plomek"},
        {"plomek", "scores", "plomek\\scores"},
    };
    for (const auto& c : kCases) {
        char szPath[MAX_PATH];
        ASSERT_TRUE(JoinPath(c.folder, c.name, szPath, MAX_PATH)) << c.folder;
        EXPECT_STREQ(szPath, c.joined);
    }
}

TEST(Paths, ANameThatDoesNotFitGivesNothing)
{
    char szPath[16];
    EXPECT_FALSE(JoinPath("/home/someone", "settings.ini", szPath, sizeof(szPath)));
    EXPECT_STREQ(szPath, "");
    EXPECT_TRUE(JoinPath("/home/u", "scores", szPath, sizeof(szPath)));
}

TEST(Paths, MessagesNameTheFilesAsTheSystemWritesThem)
{
    harness::TestPictures pictures;
    harness::FreshStart();
    const fs::path data = fs::path(std::getenv("XDG_DATA_HOME")) / "plomek";
    const fs::path config = fs::path(std::getenv("XDG_CONFIG_HOME")) / "plomek";
    fs::create_directories(data);
    fs::create_directories(config);
    std::ofstream(data / "scores") << "not a table\n";
    std::ofstream(config / "settings.ini") << "[game]\ndelay=fast\n";

    LoadScores();
    LoadSettings();
    const auto& lines = plat::DebugLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("scores: " + (data / "scores").string() + " is not a table", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("set aside as " + (data / "scores.damaged-").string()), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1].rfind("settings: " + (config / "settings.ini").string() + ": ", 0), 0u) << lines[1];
    for (const auto& line : lines)
        EXPECT_EQ(line.find('\\'), std::string::npos) << line;
}

namespace {

// A process of this user's that has ended and been reaped: no process has its id now.
std::string EndedProcess()
{
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    int status = 0;
    waitpid(pid, &status, 0);
    return std::to_string(pid);
}

}  // namespace

// What a run that died mid-write left beside the kept files goes at the game's first write there,
// and only that: a file of a process that runs stays, and so does anything that is not a plain file
// or is only named like one.
TEST(Paths, AWriteLeftByARunThatDiedGoesAndNothingElse)
{
    const harness::TestPictures pictures;
    const fs::path data = fs::path(std::getenv("XDG_DATA_HOME")) / "plomek";
    const fs::path replays = data / "replays";
    fs::create_directories(replays);
    std::ofstream(pictures.folder + "/notes.txt") << "my notes";
    const std::string live = std::to_string(getpid());  // the game runs in a child of this process
    const std::string dead = EndedProcess(), dead2 = EndedProcess(), dead3 = EndedProcess(), dead4 = EndedProcess();

    enum Kind { kFile, kLink, kFifo, kFolder };
    struct Fixture { fs::path folder; std::string name; Kind kind; bool removed; };
    const Fixture kFixtures[] = {
        {data, "scores." + dead + ".new", kFile, true},
        {replays, "last.replay." + dead + ".new", kFile, true},
        {replays, "700-2026-12-25.replay." + dead + ".new", kFile, true},
        {data, "scores." + live + ".new", kFile, false},
        {replays, "last.replay." + live + ".new", kFile, false},
        {data, "scores." + dead2 + ".new", kLink, false},
        {data, "scores." + dead3 + ".new", kFifo, false},
        {data, "scores." + dead4 + ".new", kFolder, false},
        {replays, "last.replay." + dead2 + ".new", kLink, false},
        // Named only like one: of another file, in the other folder, or not as the game writes the id.
        {data, "notes." + dead + ".new", kFile, false},
        {data, "Scores." + dead + ".new", kFile, false},
        {data, "scores." + dead + ".new.bak", kFile, false},
        {data, "scores.0" + dead + ".new", kFile, false},
        {data, "scores." + dead + "x.new", kFile, false},
        {data, "scores..new", kFile, false},
        {data, "scores.99999999999.new", kFile, false},
        {data, "last.replay." + dead + ".new", kFile, false},
        {replays, "scores." + dead + ".new", kFile, false},
        {replays, "700-2026-12-2.replay." + dead + ".new", kFile, false},
        {replays, "0700-2026-12-25.replay." + dead + ".new", kFile, false},
        {replays, "best.replay." + dead + ".new", kFile, false},
    };
    for (const Fixture& f : kFixtures) {
        const fs::path at = f.folder / f.name;
        switch (f.kind) {
        case kFile: std::ofstream(at) << "half a file"; break;
        case kLink: fs::create_symlink(pictures.folder + "/notes.txt", at); break;
        case kFifo: ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); break;
        case kFolder: fs::create_directory(at); break;
        }
    }

    harness::InFreshProcess([] {
        // A game that scores and ends: the table is written, then its replay as it stands.
        headless::Script s;
        s.Limits(UINT64_MAX, 200);
        s.AtFrame(5).Call([] {
            g_nScore = 700;
            g_bGameOver = TRUE;
        });
        s.AtFrame(20).Hold(VK_ESCAPE);
        EXPECT_EQ(harness::PlayScript(s), 0);
    });

    EXPECT_TRUE(fs::is_regular_file(data / "scores")) << "the game kept its score";
    EXPECT_TRUE(fs::is_regular_file(replays / "last.replay")) << "and its replay";
    for (const Fixture& f : kFixtures) {
        SCOPED_TRACE(f.folder.filename().string() + "/" + f.name);
        const fs::file_status st = fs::symlink_status(f.folder / f.name);
        if (f.removed) {
            EXPECT_FALSE(fs::exists(st));
            continue;
        }
        const fs::file_type kTypes[] = {fs::file_type::regular, fs::file_type::symlink, fs::file_type::fifo,
                                        fs::file_type::directory};
        EXPECT_EQ(st.type(), kTypes[f.kind]);
    }
    std::ifstream notes(pictures.folder + "/notes.txt");
    std::string text;
    std::getline(notes, text);
    EXPECT_EQ(text, "my notes");
}
