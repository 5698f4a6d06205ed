// Files named as the system names them: joined with the folder's own separator, and so in every
// message that names one.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/testing/testing.h"
#include "support/fresh_start.h"
#include "support/game_harness.h"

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
