// Running the game itself in tests: in a process of its own, on pictures of solid colours, through
// the headless backend.
#pragma once

#include <windows.h>

#include "headless/headless.h"
#include "support/scratch.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>

namespace harness {

// Runs `body` in a child process, so that what the game does there leaves this process as it was.
// The child's globals are this process's: their program-start values when each test has a process
// of its own, as under CTest. A failed expectation, a crash or a hang there fails the calling test.
void InFreshProcess(const std::function<void()>& body, int timeoutSeconds = 60);

// The colours of the test pictures: each picture is one solid colour of the shared palette, so a
// blit from the wrong surface or to the wrong place shows in the captured frame.
constexpr uint32_t kBackground = 0x204060;
constexpr uint32_t kBlock = 0xC08020;
constexpr uint32_t kGameOver = 0x802080;
constexpr uint32_t kClear = 0x20A040;
constexpr uint32_t kYellow = 0xFFFF00;
constexpr uint32_t kBlue = 0x0000FF;
constexpr uint32_t kWhite = 0xFFFFFF;

// 256 distinct colours; the four above, yellow, blue, white, red and black among them.
std::array<uint32_t, 256> TestPalette();
int PaletteIndexOf(uint32_t rgb);

// Writes back.bmp, block.bmp, gameover.bmp and clear.bmp in those colours into a new folder and
// makes it the working directory, with the folders for scores and settings (XDG_DATA_HOME and
// XDG_CONFIG_HOME) inside it, empty. Returns the folder; it is removed when the process exits.
std::string EnterTestPictures();

// The same, for one scope: the folder goes when it ends, so a test may make several.
struct TestPictures {
    std::string folder = EnterTestPictures();
    TestPictures() = default;
    TestPictures(const TestPictures&) = delete;
    TestPictures& operator=(const TestPictures&) = delete;
    ~TestPictures();
};

// The window and display up on the test pictures: a fresh start, a script that never closes the
// program, the clock at `start`. The game itself is not started (InitGame).
void StartOnTestPictures(DWORD start = 0);

// The same on the game's own pictures, in the build's data folder, after the caller's fresh start.
void StartOnGamePictures(DWORD start = 0);

// Folders for scores and settings of the caller's own, empty, named by XDG_DATA_HOME and
// XDG_CONFIG_HOME; they go at the end of the scope.
struct KeptFolders {
    support::ScratchFolder scratch{"plomek-folders"};
    std::filesystem::path root = scratch.Path();
    KeptFolders();
    // What the game finds when it starts: its table of scores, its settings.
    void WriteScores(const std::string& text) const;
    void WriteSettings(const std::string& text) const;
};

// The game's entry point as the layer's main() calls it.
int RunWinMain();

// The game from a fresh start to its end, driven by `script`; what WinMain returned. The pictures
// are the caller's (EnterTestPictures or TestPictures), and so is the fresh process.
int PlayScript(headless::Script script);

// Takes and dispatches every waiting message, as the main loop would before a frame.
void PumpMessages();

// Keys go down or up as the user's would, and reach the keyboard state through the queue (the
// script is replaced by one that does just that, and the messages are pumped).
void Keys(std::initializer_list<int> vks, bool down);

// The caption and title as the game passes them: "プロメク" in the Shift-JIS code page.
inline constexpr const char* kTitleUtf8 = "プロメク";

}  // namespace harness
