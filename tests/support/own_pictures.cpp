#include "support/own_pictures.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "headless/headless.h"
#include "support/fresh_start.h"

#include "app/winmain.h"
#include "display/display.h"
#include "game/game.h"

namespace fs = std::filesystem;

namespace harness {

OnOwnPictures::OnOwnPictures(const std::string& scores, const std::string& settings)
{
    harness::FreshStart();
    setenv("XDG_DATA_HOME", (folders_ / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folders_ / "config").c_str(), 1);
    if (!scores.empty()) {
        fs::create_directories(folders_ / "data/plomek");
        std::ofstream(folders_ / "data/plomek/scores", std::ios::binary) << scores;
    }
    if (!settings.empty()) {
        fs::create_directories(folders_ / "config/plomek");
        std::ofstream(folders_ / "config/plomek/settings.ini", std::ios::binary) << settings;
    }
    EXPECT_EQ(chdir(PLOMEK_DATA_DIR), 0);
    headless::Script s;
    s.Limits(UINT64_MAX, UINT64_MAX);
    headless::SetScript(s);
    headless::SetTicks(1000);
    EXPECT_EQ(InitWindowAndDisplay(GetModuleHandleA(NULL), SW_SHOWDEFAULT), DD_OK);
    InitGame();
}

}  // namespace harness
