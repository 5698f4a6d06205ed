// A whole set of pictures from one input, through the game's own start-up, a few frames of play,
// a lost display and its restore, both end screens and Esc: whatever the pictures hold, at most one
// message box, and nothing of the display left alive at the end.
//
// The input is the four files back.bmp, block.bmp, gameover.bmp and clear.bmp in that order, each
// ended by kSeparator; a picture the input does not reach is missing.
#include <windows.h>
#include <ddraw.h>

#include "app/winmain.h"
#include "core/testing/testing.h"
#include "game/game.h"
#include "game/keyboard.h"
#include "headless/headless.h"
#include "render/frame.h"
#include "support/scratch.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::string_view kSeparator = "\nPLOMEK\n";
constexpr std::array<const char*, 4> kPictures = {"back.bmp", "block.bmp", "gameover.bmp", "clear.bmp"};
constexpr uint32_t kStep = 16;      // milliseconds of clock per pass of the loop
constexpr int      kMaxPasses = 2000;

std::string g_folder;
int         g_home = -1;  // the folder libFuzzer was started in: its paths are relative to it

void Fail(const char* what)
{
    std::fprintf(stderr, "startup fuzz: %s\n", what);
    std::abort();
}

// Goes, with the pictures in it, when the fuzzer exits.
std::optional<support::ScratchFolder> g_scratch;

void WritePictures(std::span<const uint8_t> input)
{
    std::string_view rest(reinterpret_cast<const char*>(input.data()), input.size());
    for (const char* name : kPictures) {
        std::remove(name);
        if (rest.empty()) continue;
        const size_t end = rest.find(kSeparator);
        const std::string_view bytes = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + kSeparator.size());
        FILE* f = std::fopen(name, "wb");
        if (!f) Fail("cannot write a picture");
        if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) Fail("short write");
        std::fclose(f);
    }
}

// What a player does while the pictures are on screen.
headless::Script Play()
{
    headless::Script s;
    s.AtMs(1 * kStep).Hold(VK_RIGHT);
    s.AtMs(4 * kStep).Release(VK_RIGHT).Hold(VK_SPACE);
    s.AtMs(5 * kStep).Release(VK_SPACE).LoseSurfaces();
    s.AtMs(7 * kStep).Deactivate();
    s.AtMs(9 * kStep).Activate().Hold(VK_UP);
    s.AtMs(11 * kStep).Release(VK_UP);
    s.AtMs(20 * kStep).Hold(VK_ESCAPE);
    return s;
}

// The game's main loop, with the clock moved by hand so that the script runs whether frames are
// presented or not, and the end screens forced on their way. True once Esc has ended it.
bool RunToEsc()
{
    headless::SetScript(Play());
    for (int pass = 0, step = 0; pass < kMaxPasses; ++pass) {
        MSG msg;
        if (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) return false;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
            continue;
        }
        if (!g_bActive) {
            WaitMessage();
            continue;
        }
        if (!PollKeyboard()) return true;
        ++step;
        if (step == 13) g_bGameOver = TRUE;
        if (step == 16) {
            g_bGameOver = FALSE;
            g_bCleared = TRUE;
        }
        FrameStep();
        headless::AdvanceTicks(kStep);
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    try {
        g_scratch.emplace("plomek-fuzz");
    } catch (const std::exception& e) {
        Fail(e.what());
    }
    g_folder = g_scratch->Path().string();
    g_home = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (g_home < 0) Fail("cannot hold on to the working folder");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The game reads its pictures from the working folder.
    if (chdir(g_folder.c_str()) != 0) Fail("cannot enter the temporary folder");
    WritePictures(std::span<const uint8_t>(data, size));

    // The calls a test makes of the layer, all here: a fresh start, and what is alive at the end.
    plat::ResetForTests();
    headless::Reset();
    headless::SetFrameStep(0);
    headless::CaptureFrames(false);

    const HRESULT hr = InitWindowAndDisplay(GetModuleHandleA(NULL), SW_SHOWDEFAULT);
    if (hr == DD_OK) {
        InitGame();
        if (!RunToEsc()) Fail("the game did not end on Esc");
    }

    const size_t boxes = headless::MessageBoxes().size();
    if (boxes > 1) Fail("more than one message box");
    if (hr != DD_OK && boxes != 1) Fail("a failed start-up without its message box");
    if (hr == DD_OK && boxes != 0) Fail("a message box after a start-up that worked");
    const plat::LiveObjects live = plat::CountLiveObjects();
    if (live.directDraws || live.surfaces || live.palettes || live.clippers) Fail("display objects left alive");
    if (fchdir(g_home) != 0) Fail("cannot go back to the working folder");
    return 0;
}
