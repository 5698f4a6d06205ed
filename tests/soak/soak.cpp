// Random play on the headless backend, for as long as asked: every game key held and let go at
// random, the focus lost and given back, the surfaces taken away, the tick count crossing 2^32,
// and the game's rules checked after every frame. Built as a program, not a test case: run it
// through scripts/soak, under the sanitizers.
//
// Usage: plomek_soak [seconds, 60 by default] [seed]
#include <windows.h>
#include <ddraw.h>

#include "app/winmain.h"
#include "core/testing/testing.h"
#include "game/board.h"
#include "game/game.h"
#include "game/keyboard.h"
#include "game/replay.h"
#include "game/shapes.h"
#include "headless/headless.h"
#include "render/frame.h"

#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

// Every key the game reads, and two it does not; pushes up are common so that the well fills and
// games end, a new game (R) is rare so that they get the chance.
constexpr std::array<int, 13> kKeys = {VK_LEFT, VK_RIGHT, VK_UP, VK_NUMPAD4, VK_NUMPAD6, VK_NUMPAD8,
                                       VK_SPACE, 'A', 'R', 'J', 'K', VK_DOWN, VK_RETURN};
constexpr std::array<double, 13> kWeights = {10, 10, 12, 5, 5, 6, 8, 8, 0.3, 2, 2, 1, 1};
constexpr uint64_t kSessionFrames = 3000;  // a session is one run of the program, ended by Esc

[[noreturn]] void Fail(uint64_t frame, const char* what)
{
    std::fprintf(stderr, "soak: frame %llu: %s\n", static_cast<unsigned long long>(frame), what);
    std::abort();
}

void CheckRules(uint64_t frame)
{
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 16; ++y)
            if (g_Board[x][y] != 0 && g_Board[x][y] != 1) Fail(frame, "a cell holds neither 0 nor 1");
    if (g_nScore < 0) Fail(frame, "the score is negative");
    if (g_bGameOver) return;
    const POINT* cells = PieceCells(g_nPieceType, g_nPieceRot);
    if (!cells) Fail(frame, "the piece has no shape");
    for (int i = 0; i < 4; ++i)
        if (!CellInWell(g_nPieceX + 16 * cells[i].x, g_nPieceY + 16 * cells[i].y))
            Fail(frame, "the piece is outside the well and the game is not over");
}

// One session's player: keys held for a random while, now and then the focus or the display
// taken away and given back. Framed actions, so they come whether or not time is what it seems.
// A windfall is no key of the game: a game that had one is not what its replay gives.
bool s_bWindfall = false;

headless::Script RandomPlay(std::mt19937& rng)
{
    headless::Script s;
    std::discrete_distribution<size_t> key(kWeights.begin(), kWeights.end());
    std::uniform_int_distribution<int> gap(0, 12), hold(1, 40), event(0, 999);
    std::array<uint64_t, kKeys.size()> releaseAt{};
    for (uint64_t f = 1; f < kSessionFrames; f += static_cast<uint64_t>(gap(rng))) {
        s.AtFrame(f);
        const size_t k = key(rng);
        if (releaseAt[k] <= f) {
            s.Hold(kKeys[k]);
            releaseAt[k] = f + static_cast<uint64_t>(hold(rng));
        }
        for (size_t i = 0; i < kKeys.size(); ++i)
            if (releaseAt[i] && releaseAt[i] <= f) {
                s.Release(kKeys[i]);
                releaseAt[i] = 0;
            }
        const int e = event(rng);
        if (e < 10) s.Deactivate().AtFrame(f + 1).Activate();
        if (e >= 10 && e < 20) s.LoseSurfaces();
        // Random pushes alone seldom win; a windfall now and then reaches the win screen and the
        // score's ceiling.
        if (e == 20) s.Call([] {
            AddScore(40000000);
            s_bWindfall = true;
        });
    }
    s.AtFrame(kSessionFrames).Hold(VK_ESCAPE);
    s.Limits(UINT64_MAX, kSessionFrames + 100);
    return s;
}

}  // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    const unsigned seed = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : std::random_device{}();
    if (chdir(PLOMEK_DATA_DIR) != 0) {
        std::perror("soak: the pictures' folder");
        return 1;
    }
    std::mt19937 rng(seed);
    std::uniform_int_distribution<uint32_t> step(1, 100);

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    uint64_t frames = 0, sessions = 0, framesOver = 0, framesWon = 0;
    auto timeUp = [&] { return std::chrono::duration<double>(Clock::now() - start).count() >= seconds; };
    while (!timeUp()) {
        // The calls of the layer's test support, all here: a fresh program, and what it left alive.
        plat::ResetForTests();
        headless::Reset();
        headless::CaptureFrames(false);
        const uint32_t frameStep = step(rng);
        headless::SetFrameStep(frameStep);
        // The tick count wraps in the first half of the session.
        headless::SetTicks(UINT32_MAX - std::uniform_int_distribution<uint32_t>(0, frameStep * kSessionFrames / 2)(rng));

        if (InitWindowAndDisplay(GetModuleHandleA(NULL), SW_SHOWDEFAULT) != DD_OK) Fail(frames, "start-up failed");
        // The game's own start too: a program begins with no game over, won or scored.
        g_nScore = 0;
        g_nRowsCleared = 0;
        g_nPiecesPlaced = 0;
        g_bGameOver = FALSE;
        g_bCleared = FALSE;
        InitGame();
        StartRecording();
        s_bWindfall = false;
        int lastScore = 0;
        headless::SetScript(RandomPlay(rng));
        ++sessions;
        bool running = true;
        while (running) {
            MSG msg;
            if (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
                if (msg.message == WM_QUIT) Fail(frames, "the window went away before Esc");
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            } else if (!g_bActive) {
                WaitMessage();
            } else if (BeginStep(STEP_FRAME, 0), !PollKeyboard()) {
                running = false;
            } else {
                FrameStep();
                ++frames;
                // A score that went down is a new game's (R): the windfall, if any, was the last one's.
                if (g_nScore < lastScore) s_bWindfall = false;
                lastScore = g_nScore;
                CheckRules(frames);
                framesOver += g_bGameOver ? 1 : 0;
                framesWon += g_bCleared ? 1 : 0;
                // Out of time: the player presses Esc now.
                if (frames % 64 == 0 && timeUp()) headless::SetScript(headless::Script().AtFrame(0).Hold(VK_ESCAPE));
            }
        }
        const plat::LiveObjects live = plat::CountLiveObjects();
        if (live.directDraws || live.surfaces || live.palettes || live.clippers)
            Fail(frames, "display objects left alive after Esc");
        if (!headless::MessageBoxes().empty()) Fail(frames, "a message box during play");
        // The session's last game, played back unseen from its replay, comes to the same end.
        const int score = g_nScore, rows = g_nRowsCleared;
        const BOOL over = g_bGameOver, won = g_bCleared;
        std::array<int, 160> board{};
        for (int c = 0; c < 10; c++)
            for (int r = 0; r < 16; r++) board[static_cast<size_t>(c * 16 + r)] = g_Board[c][r];
        DWORD cb = 0;
        const BYTE* pb = RecordedReplay(&cb);
        char why[160] = "";
        if (s_bWindfall) continue;
        if (!pb || !LoadReplay(pb, cb, why, sizeof(why))) Fail(frames, "the last game left no replay to read");
        g_bReplayShown = FALSE;
        StartPlayback();
        while (PlayStep() != STEP_END) {
        }
        g_bReplayShown = TRUE;
        bool sameBoard = true;
        for (int c = 0; c < 10; c++)
            for (int r = 0; r < 16; r++) sameBoard = sameBoard && board[static_cast<size_t>(c * 16 + r)] == g_Board[c][r];
        if (PlaybackDiverged() || g_nScore != score || g_nRowsCleared != rows || g_bGameOver != over ||
            g_bCleared != won || !sameBoard)
            Fail(frames, "the last game's replay came to another end");
    }
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("soak: %llu frames in %llu sessions, %.1f s (seed %u); %llu frames over, %llu won\n",
                static_cast<unsigned long long>(frames), static_cast<unsigned long long>(sessions), took, seed,
                static_cast<unsigned long long>(framesOver), static_cast<unsigned long long>(framesWon));
    return 0;
}
