// Random play on the headless backend, for as long as asked: every game key held and let go at
// random (pause, sound, the help card and the replays' keys among them), the focus lost and given
// back, the surfaces taken away, the tick count crossing 2^32, and the game's rules checked after
// every frame. Each session is one run of the program in a process of its own, ended by Esc
// whatever it was doing; the scores, settings and replays it keeps go to a folder of this run's.
// Built as a program, not a test case: run it through scripts/soak, under the sanitizers.
//
// Usage: plomek_soak [seconds, 60 by default] [seed]
#include <windows.h>
#include <ddraw.h>

#include "app/watch.h"
#include "app/winmain.h"
#include "core/testing/testing.h"
#include "game/board.h"
#include "game/game.h"
#include "game/help.h"
#include "game/keyboard.h"
#include "game/pause.h"
#include "game/replay.h"
#include "game/scores.h"
#include "game/settings.h"
#include "game/shapes.h"
#include "game/sound.h"
#include "headless/headless.h"
#include "render/frame.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

namespace {

// Every key the game reads, and two it does not; pushes up are common so that the well fills and
// games end, a new game (R) is rare so that they get the chance. Pause, the help card and the two
// replays' keys come now and then: a pause costs no frames, but a replay watched does.
constexpr std::array<int, 20> kKeys = {VK_LEFT, VK_RIGHT, VK_UP, VK_NUMPAD4, VK_NUMPAD6, VK_NUMPAD8, VK_SPACE,
                                       'A', 'R', 'J', 'K', VK_DOWN, VK_RETURN, 'P', VK_PAUSE, 'M', VK_F1,
                                       'H', 'V', 'B'};
constexpr std::array<double, 20> kWeights = {10, 10, 12, 5, 5, 6, 8, 8, 0.3, 2, 2, 1, 1,
                                             0.6, 0.3, 0.5, 0.2, 0.2, 0.6, 0.4};
constexpr uint64_t kSessionFrames = 3000;  // a session is one run of the program, ended by Esc
// The end: every key let go, then Esc pressed and let go this many times, a few frames apart
// (each frame, paused or not, since the script's framed actions come early while the game waits).
constexpr int kEscTaps = 8;
constexpr uint64_t kEscGap = 4;

unsigned g_seed = 0;  // said with a failure, so that the run can be had again

[[noreturn]] void Fail(uint64_t frame, const char* what)
{
    std::fprintf(stderr, "soak: frame %llu (seed %u): %s\n", static_cast<unsigned long long>(frame), g_seed, what);
    std::abort();
}

uint64_t g_frames = 0;  // frames stepped, the game's and a watched replay's
// A windfall is no key the game reads: its replay does not hold it, so the game that had one,
// played again, does not come to the same score.
bool g_windfall = false;
// What the game was doing when the session's end began; END_NONE before.
enum { END_NONE, END_PLAYING, END_PAUSED, END_CARD, END_WATCHING };
int g_endFrom = END_NONE;

void CheckRules(uint64_t frame)
{
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 16; ++y)
            if (g_Board[x][y] != 0 && g_Board[x][y] != 1) Fail(frame, "a cell holds neither 0 nor 1");
    if (g_nScore < 0) Fail(frame, "the score is negative");
    if (g_bHelpShown && !g_bPaused) Fail(frame, "the help card is up and the game is not paused");
    if (g_bWatching && PlaybackDiverged()) Fail(frame, "a replay watched read what it does not hold");
    if (g_bGameOver) return;
    const POINT* cells = PieceCells(g_nPieceType, g_nPieceRot);
    if (!cells) Fail(frame, "the piece has no shape");
    for (int i = 0; i < 4; ++i)
        if (!CellInWell(g_nPieceX + 16 * cells[i].x, g_nPieceY + 16 * cells[i].y))
            Fail(frame, "the piece is outside the well and the game is not over");
}

// How a session stood when its end began, and how often each state came.
struct Counts {
    uint64_t frames = 0, framesOver = 0, framesWon = 0;
    uint64_t pauses = 0, cards = 0, soundToggles = 0, watchedThis = 0, watchedBest = 0, watchStops = 0;
    uint64_t framesPaused = 0, framesWatching = 0;
    uint64_t endPlaying = 0, endPaused = 0, endCard = 0, endWatching = 0;
    uint64_t mostReplayFiles = 0;
    void Add(const Counts& o)
    {
        frames += o.frames;
        framesOver += o.framesOver;
        framesWon += o.framesWon;
        pauses += o.pauses;
        cards += o.cards;
        soundToggles += o.soundToggles;
        watchedThis += o.watchedThis;
        watchedBest += o.watchedBest;
        watchStops += o.watchStops;
        framesPaused += o.framesPaused;
        framesWatching += o.framesWatching;
        endPlaying += o.endPlaying;
        endPaused += o.endPaused;
        endCard += o.endCard;
        endWatching += o.endWatching;
        mostReplayFiles = std::max(mostReplayFiles, o.mostReplayFiles);
    }
};

// The game as it stood, for the check that watching this game leaves it where it was.
struct GameAt {
    std::array<int, 160> board{};
    int score = 0, x = 0, y = 0, type = 0, rot = 0;
    BOOL over = FALSE, cleared = FALSE;
    static GameAt Now()
    {
        GameAt g;
        std::memcpy(g.board.data(), g_Board, sizeof(g_Board));
        g.score = g_nScore;
        g.x = g_nPieceX;
        g.y = g_nPieceY;
        g.type = g_nPieceType;
        g.rot = g_nPieceRot;
        g.over = g_bGameOver;
        g.cleared = g_bCleared;
        return g;
    }
    bool operator==(const GameAt&) const = default;
};

// Let go of everything, then Esc pressed and let go until the program ends; one that outlives
// every press cannot be left by its player, and fails.
headless::Script AddEnd(headless::Script s, uint64_t at)
{
    s.AtFrame(at).Call([] {
        g_endFrom = g_bWatching ? END_WATCHING : g_bHelpShown ? END_CARD : g_bPaused ? END_PAUSED : END_PLAYING;
    });
    for (const int vk : kKeys) s.Release(vk);
    s.Release(VK_ESCAPE);
    for (int i = 0; i < kEscTaps; ++i) {
        s.AtFrame(at + 1 + kEscGap * static_cast<uint64_t>(i)).Hold(VK_ESCAPE);
        s.AtFrame(at + 1 + kEscGap * static_cast<uint64_t>(i) + kEscGap / 2).Release(VK_ESCAPE);
    }
    s.AtFrame(at + 1 + kEscGap * kEscTaps).Call([] { Fail(g_frames, "Esc pressed again and again and the program runs on"); });
    // The window is never closed for the script: the call above is the bound.
    s.Limits(UINT64_MAX, UINT64_MAX);
    return s;
}

// One session's player: keys held for a random while, now and then the focus or the display
// taken away and given back; a replay watched is now and then left with Esc. Framed actions, so
// they come whether or not time is what it seems.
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
            g_windfall = true;
        });
        // Esc only while watching: anywhere else it would end the session.
        if (e >= 30 && e < 60) {
            // One press a frame: two queued together, the second would reach the game itself.
            s.Call([] {
                static uint64_t s_pressedAt = UINT64_MAX;
                if (g_bWatching && headless::Presents() != s_pressedAt) {
                    s_pressedAt = headless::Presents();
                    headless::KeyNow(VK_ESCAPE, true);
                }
            });
            s.AtFrame(f + 1).Release(VK_ESCAPE);
        }
    }
    // Now and then the last key opens the help card or pauses, so that the end meets those too.
    const int last = std::uniform_int_distribution<int>(0, 3)(rng);
    if (last == 1) s.AtFrame(kSessionFrames - 1).Hold(VK_F1);
    if (last == 2) s.AtFrame(kSessionFrames - 1).Hold(VK_PAUSE);
    return AddEnd(std::move(s), kSessionFrames);
}

// The replays kept so far: the last game's and one per score in the table, no more; and no
// half-written file left beside them.
uint64_t CheckReplayFiles(const std::filesystem::path& data)
{
    const std::filesystem::path folder = data / "plomek" / "replays";
    std::error_code ec;
    if (!std::filesystem::exists(folder, ec)) return 0;
    uint64_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".replay") Fail(g_frames, "a file other than a replay among the replays");
        ++n;
    }
    if (n > 1 + static_cast<uint64_t>(sizeof(g_aScores) / sizeof(g_aScores[0])))
        Fail(g_frames, "more replays kept than the last game and the table's scores");
    return n;
}

bool timeUp(std::chrono::steady_clock::time_point deadline) { return std::chrono::steady_clock::now() >= deadline; }

std::filesystem::path XdgData() { return std::getenv("XDG_DATA_HOME"); }

// One session: one run of the program, from its start to the Esc that ends it.
Counts RunSession(std::mt19937& rng, std::chrono::steady_clock::time_point deadline)
{
    std::uniform_int_distribution<uint32_t> step(1, 100);
    Counts c;
    // The calls of the layer's test support, all here: a fresh program, and what it left alive.
    plat::ResetForTests();
    headless::Reset();
    headless::CaptureFrames(false);
    const uint32_t frameStep = step(rng);
    headless::SetFrameStep(frameStep);
    // The tick count wraps in the first half of the session.
    headless::SetTicks(UINT32_MAX - std::uniform_int_distribution<uint32_t>(0, frameStep * kSessionFrames / 2)(rng));

    if (InitWindowAndDisplay(GetModuleHandleA(NULL), SW_SHOWDEFAULT) != DD_OK) Fail(g_frames, "start-up failed");
    // As the program starts a game of its own: what it kept before is read, this game recorded.
    LoadSounds();
    InitGame();
    // The game seeds its pieces from the time of day; the seed given makes the run again.
    srand(static_cast<unsigned>(rng()));
    g_dwRandom = static_cast<DWORD>(rand() % 32768);
    LoadSettings();
    LoadScores();
    StartRecording();
    headless::SetScript(RandomPlay(rng));
    g_windfall = false;
    bool running = true, watchingThis = false;
    int lastScore = 0;
    BOOL wasPaused = FALSE, wasCard = FALSE, wasWatching = FALSE, wasSound = g_bSoundOn;
    GameAt beforeWatch;
    // The main loop as the program's own runs it.
    while (running) {
        MSG msg;
        if (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // Esc on a paused game ends the program this way.
                if (g_endFrom == END_NONE) Fail(g_frames, "the window went away before Esc");
                running = false;
                continue;
            }
            const bool watchKey = msg.message == WM_KEYDOWN && msg.wParam == 'V' && CanWatchThisGame();
            if (watchKey) beforeWatch = GameAt::Now();
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
            if (g_bWatching && !wasWatching) {
                watchingThis = watchKey;
                ++(watchKey ? c.watchedThis : c.watchedBest);
            }
        } else if (g_bWatching && g_bActive) {
            WatchStep();
            ++g_frames;
            ++c.framesWatching;
            CheckRules(g_frames);
        } else if (g_bWatching) {
            WaitMessage();
        } else if (g_bActive && g_bPaused && !g_bPauseShown) {
            BeginStep(STEP_PAUSED, 0);
            DrawPausedFrame();
            g_bPauseShown = TRUE;
            ++c.framesPaused;
        } else if (!g_bActive || g_bPaused) {
            WaitMessage();
        } else {
            BeginStep(STEP_FRAME, 0);
            if (PollKeyboard()) {
                FrameStep();
                ++g_frames;
                // A score that went down is a new game's (R): the windfall, if any, was the last one's.
                if (g_nScore < lastScore) g_windfall = false;
                lastScore = g_nScore;
                CheckRules(g_frames);
                c.framesOver += g_bGameOver ? 1 : 0;
                c.framesWon += g_bCleared ? 1 : 0;
            } else {
                if (g_endFrom == END_NONE) Fail(g_frames, "the program ended before Esc");
                running = false;
            }
            // Out of time: the player lets go and presses Esc now.
            if (running && g_endFrom == END_NONE && g_frames % 64 == 0 && timeUp(deadline))
                headless::SetScript(AddEnd(headless::Script(), 0));
        }
        if (wasWatching && !g_bWatching) {
            ++c.watchStops;
            // Watched from its pause or end picture, the game goes on from where it stood.
            if (watchingThis && !g_windfall && !(GameAt::Now() == beforeWatch)) {
                GameAt n = GameAt::Now();
                fprintf(stderr, "DBG score %d/%d x %d/%d y %d/%d t %d/%d r %d/%d over %d/%d cl %d/%d board %d\n", beforeWatch.score, n.score, beforeWatch.x, n.x, beforeWatch.y, n.y, beforeWatch.type, n.type, beforeWatch.rot, n.rot, beforeWatch.over, n.over, beforeWatch.cleared, n.cleared, beforeWatch.board == n.board);
                Fail(g_frames, "after watching it, the game is not where it stood");
            }
        }
        c.pauses += g_bPaused && !wasPaused && !g_bHelpShown ? 1 : 0;
        c.cards += g_bHelpShown && !wasCard ? 1 : 0;
        c.soundToggles += g_bSoundOn != wasSound ? 1 : 0;
        wasPaused = g_bPaused;
        wasCard = g_bHelpShown;
        wasWatching = g_bWatching;
        wasSound = g_bSoundOn;
    }
    const plat::LiveObjects live = plat::CountLiveObjects();
    if (live.directDraws || live.surfaces || live.palettes || live.clippers)
        Fail(g_frames, "display objects left alive after Esc");
    if (!headless::MessageBoxes().empty()) Fail(g_frames, "a message box during play");
    c.mostReplayFiles = std::max(c.mostReplayFiles, CheckReplayFiles(XdgData()));
    // The session's last game, played back unseen from its replay, comes to the same end.
    if (!g_windfall) {
        const GameAt ended = GameAt::Now();
        const int rows = g_nRowsCleared;
        DWORD cb = 0;
        const BYTE* pb = RecordedReplay(&cb);
        char why[160] = "";
        if (!pb || !LoadReplay(pb, cb, why, sizeof(why))) Fail(g_frames, "the last game left no replay to read");
        // Played into the table as a replay watched is: nothing of it kept.
        g_bScoresKept = FALSE;
        StartScoreEntry();
        g_bReplayShown = FALSE;
        StartPlayback();
        while (PlayStep() != STEP_END) {
        }
        g_bReplayShown = TRUE;
        if (PlaybackDiverged() || !(GameAt::Now() == ended) || g_nRowsCleared != rows)
            Fail(g_frames, "the last game's replay came to another end");
    }
    c.frames = g_frames;
    ++(g_endFrom == END_WATCHING ? c.endWatching : g_endFrom == END_CARD ? c.endCard
       : g_endFrom == END_PAUSED ? c.endPaused : c.endPlaying);
    return c;
}

}  // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    const unsigned seed = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : std::random_device{}();
    // Scores, settings and replays go to a folder of this run's, whoever started it, and go with it.
    const char* tmp = std::getenv("TMPDIR");
    std::string home = std::string(tmp && *tmp ? tmp : "/tmp") + "/plomek-soak.XXXXXX";
    if (!mkdtemp(home.data())) {
        std::perror("soak: a folder for the game's files");
        return 1;
    }
    const std::filesystem::path data = std::filesystem::path(home) / "data";
    const std::filesystem::path config = std::filesystem::path(home) / "config";
    std::filesystem::create_directory(data);
    std::filesystem::create_directory(config);
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    if (chdir(PLOMEK_DATA_DIR) != 0) {
        std::perror("soak: the pictures' folder");
        std::filesystem::remove_all(home);
        return 1;
    }
    g_seed = seed;
    std::mt19937 rng(seed);

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto deadline = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    uint64_t sessions = 0;
    Counts all;
    int status = 0;
    while (!timeUp(deadline)) {
        // Each session in a process of its own: the game's globals as at a program's start, as a
        // player's run has them; what it keeps on disk is the next session's to find.
        const unsigned sessionSeed = static_cast<unsigned>(rng());
        int fds[2];
        if (pipe(fds) != 0) {
            std::perror("soak: a pipe for a session's figures");
            status = 1;
            break;
        }
        const pid_t child = fork();
        if (child < 0) {
            std::perror("soak: a process for a session");
            status = 1;
            break;
        }
        if (child == 0) {
            close(fds[0]);
            std::mt19937 sessionRng(sessionSeed);
            const Counts c = RunSession(sessionRng, deadline);
            const bool sent = write(fds[1], &c, sizeof(c)) == static_cast<ssize_t>(sizeof(c));
            close(fds[1]);
            std::exit(sent ? 0 : 1);  // through the sanitizers' own checks at exit
        }
        close(fds[1]);
        Counts c;
        const bool got = read(fds[0], &c, sizeof(c)) == static_cast<ssize_t>(sizeof(c));
        close(fds[0]);
        int childStatus = 0;
        if (waitpid(child, &childStatus, 0) != child || !WIFEXITED(childStatus) || WEXITSTATUS(childStatus) != 0 ||
            !got) {
            std::fprintf(stderr, "soak: session %llu failed (seed %u)\n", static_cast<unsigned long long>(sessions + 1),
                         seed);
            status = 1;
            break;
        }
        ++sessions;
        all.Add(c);
    }
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    auto u = [](uint64_t v) { return static_cast<unsigned long long>(v); };
    std::printf("soak: %llu frames in %llu sessions, %.1f s (seed %u); %llu frames over, %llu won\n", u(all.frames),
                u(sessions), took, seed, u(all.framesOver), u(all.framesWon));
    std::printf("soak: %llu pauses, %llu help cards, %llu sound toggles; watched %llu this game, %llu the best "
                "(%llu frames), %llu left by Esc; %llu paused frames drawn\n",
                u(all.pauses), u(all.cards), u(all.soundToggles), u(all.watchedThis), u(all.watchedBest),
                u(all.framesWatching), u(all.watchStops), u(all.framesPaused));
    std::printf("soak: sessions ended from play %llu, paused %llu, help card %llu, watching %llu; at most %llu "
                "replays kept\n",
                u(all.endPlaying), u(all.endPaused), u(all.endCard), u(all.endWatching), u(all.mostReplayFiles));
    std::filesystem::remove_all(home);
    return status;
}
