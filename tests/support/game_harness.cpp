#include "game_harness.h"

#include <gtest/gtest.h>

#include <ddraw.h>

#include <signal.h>
#include <sys/prctl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "support/bmp_writer.h"
#include "support/fresh_start.h"
#include "support/scratch.h"

#include "app/winmain.h"

namespace harness {

// Failed expectations of the running test so far; a child counts only its own.
static int FailedParts()
{
    const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    int failed = 0;
    for (int i = 0; i < result->total_part_count(); i++)
        failed += result->GetTestPartResult(i).failed() ? 1 : 0;
    return failed;
}

void InFreshProcess(const std::function<void()>& body, int timeoutSeconds)
{
    const int failedBefore = FailedParts();
    fflush(stdout);
    fflush(stderr);
    const pid_t parent = getpid();
    pid_t pid = fork();
    ASSERT_GE(pid, 0) << "fork failed";
    if (pid == 0) {
        // Gone with the test, should the test be killed first (CTest's timeout).
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(1);
        alarm(timeoutSeconds);  // a hung game ends the child with SIGALRM
        body();
        fflush(stdout);
        fflush(stderr);
        exit(FailedParts() > failedBefore ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    if (WIFSIGNALED(status))
        ADD_FAILURE() << "the game's process died of signal " << WTERMSIG(status)
                      << (WTERMSIG(status) == SIGALRM ? " (it hung)" : "");
    else
        EXPECT_EQ(WEXITSTATUS(status), 0) << "expectations failed in the game's process (see above)";
}

std::array<uint32_t, 256> TestPalette()
{
    std::array<uint32_t, 256> colours{};
    // White among them, so that a text drawn white is not taken for the nearest colour, yellow.
    const uint32_t named[] = {0x000000, kBackground, kBlock, kGameOver, kClear, kYellow, kBlue, 0xFF0000, kWhite};
    for (size_t i = 0; i < std::size(named); i++)
        colours[i] = named[i];
    // The rest distinct from the named ones and from each other.
    for (uint32_t i = std::size(named); i < 256; i++)
        colours[i] = (i << 16) | ((255 - i) << 8) | 0x11;
    return colours;
}

int PaletteIndexOf(uint32_t rgb)
{
    const auto colours = TestPalette();
    for (int i = 0; i < 256; i++)
        if (colours[i] == rgb)
            return i;
    return -1;
}

static void WriteSolid(const std::filesystem::path& path, int width, int height, uint32_t rgb)
{
    testbmp::Picture picture;
    picture.width = width;
    picture.height = height;
    picture.bits = 8;
    const auto colours = TestPalette();
    picture.colours.assign(colours.begin(), colours.end());
    picture.pixels.assign(size_t(width) * height, uint32_t(PaletteIndexOf(rgb)));
    const auto bytes = testbmp::Build(picture);
    ASSERT_TRUE(testbmp::WriteFile(path.string(), bytes)) << path;
}

// The picture folders made here, each with the process that made it: they go when that process
// ends, however it ends normally, and a child's end leaves its parent's alone.
struct MadeFolder {
    pid_t maker;
    std::filesystem::path path;
};
static std::vector<MadeFolder>& Folders()
{
    static std::vector<MadeFolder> folders;
    return folders;
}

static void RemoveFolders()
{
    for (const auto& folder : Folders())
        if (folder.maker == getpid())
            support::RemoveAll(folder.path);
}

std::string EnterTestPictures()
{
    std::filesystem::path folder;
    try {
        support::ScratchFolder scratch("plomek-pictures");
        scratch.Keep();
        folder = scratch.Path();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "cannot make a folder for the test pictures: " << e.what();
        return {};
    }
    if (Folders().empty())
        atexit(RemoveFolders);
    Folders().push_back({getpid(), folder});
    WriteSolid(folder / "back.bmp", 640, 480, kBackground);
    WriteSolid(folder / "block.bmp", 16, 16, kBlock);
    WriteSolid(folder / "gameover.bmp", 640, 480, kGameOver);
    WriteSolid(folder / "clear.bmp", 640, 480, kClear);
    std::filesystem::current_path(folder);
    // Scores and settings of this test alone, beside its pictures: never the user's, never another test's.
    setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    return folder.string();
}

static void StartHere(DWORD start)
{
    // No closing on a clock set far ahead by hand.
    headless::Script s;
    s.Limits(UINT64_MAX, UINT64_MAX);
    headless::SetScript(s);
    headless::SetTicks(start);
    ASSERT_EQ(InitWindowAndDisplay(GetModuleHandleA(NULL), SW_SHOWDEFAULT), DD_OK);
}

void StartOnTestPictures(DWORD start)
{
    FreshStart();
    EnterTestPictures();
    StartHere(start);
}

void StartOnGamePictures(DWORD start)
{
    std::error_code error;
    std::filesystem::current_path(PLOMEK_DATA_DIR, error);
    ASSERT_FALSE(error) << PLOMEK_DATA_DIR << ": " << error.message();
    StartHere(start);
}

KeptFolders::KeptFolders()
{
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
}

static void WriteKept(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

void KeptFolders::WriteScores(const std::string& text) const
{
    WriteKept(root / "data/plomek/scores", text);
}

void KeptFolders::WriteSettings(const std::string& text) const
{
    WriteKept(root / "config/plomek/settings.ini", text);
}

int RunWinMain()
{
    char commandLine[] = "";
    return WinMain(GetModuleHandleA(NULL), NULL, commandLine, SW_SHOWDEFAULT);
}

int PlayScript(headless::Script script)
{
    FreshStart();
    headless::SetScript(std::move(script));
    return RunWinMain();
}

void PumpMessages()
{
    MSG msg;
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void Keys(std::initializer_list<int> vks, bool down)
{
    headless::Script s;
    s.Limits(UINT64_MAX, UINT64_MAX);
    s.AtMs(0);
    for (int vk : vks)
        down ? s.Hold(vk) : s.Release(vk);
    headless::SetScript(s);
    PumpMessages();
}

TestPictures::~TestPictures()
{
    std::error_code ignored;
    std::filesystem::current_path("/", ignored);
    if (!folder.empty()) support::RemoveAll(folder);
}

}  // namespace harness
