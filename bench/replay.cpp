// Replays: what recording costs a frame, how many bytes a minute of ordinary play takes, and how
// fast a replay is verified (played through the game unseen), an hour of it at a time.
#include <benchmark/benchmark.h>

#include <windows.h>

#include <cstdint>
#include <vector>

#include "headless/headless.h"

#include "game/game.h"
#include "game/keyboard.h"
#include "game/replay.h"
#include "render/frame.h"

namespace {

// A player at a 60 Hz display: frames 17, 17 and 16 ms apart, two clock reads a frame and two
// more for each key held (its repeat gate), now and then a millisecond passing within a frame; a
// key pressed about every 0.7 s for 100 to 250 ms (moves, turns, pushes), a pause now and then.
struct Player {
    uint32_t seed = 12345;
    uint32_t Next()
    {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    }
};

std::vector<uint8_t> RecordPlay(int minutes, double* nsPerFrame = nullptr)
{
    headless::Reset();
    headless::SetTicks(5000);
    InitGame();
    g_bReplayShown = FALSE;
    StartRecording();
    Player p;
    const int frames = minutes * 60 * 60;
    uint32_t keys = 0;
    int keyLeft = 0, nextPress = 40;
    const int actions[] = {KEY_LEFT, KEY_RIGHT, KEY_TURN, KEY_UP, KEY_LEFT, KEY_RIGHT, KEY_TURNBACK};
    LARGE_INTEGER t0, t1, f;
    QueryPerformanceCounter(&t0);
    for (int i = 0; i < frames; i++) {
        BeginStep(STEP_FRAME, 0);
        if (keyLeft > 0 && --keyLeft == 0) keys = 0;
        if (--nextPress <= 0) {
            keys = 1u << actions[p.Next() % 7];
            keyLeft = 6 + static_cast<int>(p.Next() % 10);
            nextPress = 25 + static_cast<int>(p.Next() % 40);
        }
        RecordHeldKeys(keys);
        const int reads = 2 + (keys ? 2 : 0);
        for (int r = 0; r < reads; r++) {
            ReadTicks();
            if (r == 0 && p.Next() % 100 == 0) headless::AdvanceTicks(1);
        }
        if (i % 5000 == 4999) {
            BeginStep(STEP_PRESS, KEY_PAUSE);
            ReadTicks();
            BeginStep(STEP_PAUSED, 0);
            ReadTicks();
            headless::AdvanceTicks(3000);
            BeginStep(STEP_PRESS, KEY_PAUSE);
            ReadTicks();
        }
        headless::AdvanceTicks(i % 3 == 2 ? 16 : 17);
    }
    EndRecording(END_QUIT);
    QueryPerformanceCounter(&t1);
    QueryPerformanceFrequency(&f);
    if (nsPerFrame)
        *nsPerFrame = 1e9 * static_cast<double>(t1.QuadPart - t0.QuadPart) / static_cast<double>(f.QuadPart) / frames;
    DWORD cb = 0;
    const BYTE* pb = RecordedReplay(&cb);
    return pb ? std::vector<uint8_t>(pb, pb + cb) : std::vector<uint8_t>();
}

void BM_RecordOrdinaryPlay(benchmark::State& state)
{
    std::vector<uint8_t> replay;
    double nsPerFrame = 0;
    for (auto _ : state) {
        replay = RecordPlay(10, &nsPerFrame);
        benchmark::DoNotOptimize(replay.data());
    }
    state.counters["bytes_per_minute"] = static_cast<double>(replay.size()) / 10.0;
    state.counters["ns_per_frame"] = nsPerFrame;
}
BENCHMARK(BM_RecordOrdinaryPlay)->Unit(benchmark::kMillisecond);

// An hour of play read (checked whole) and played through the game, nothing drawn.
void BM_VerifyAnHour(benchmark::State& state)
{
    const std::vector<uint8_t> replay = RecordPlay(60);
    char why[160];
    for (auto _ : state) {
        if (!LoadReplay(replay.data(), static_cast<DWORD>(replay.size()), why, sizeof(why))) {
            state.SkipWithError(why);
            break;
        }
        StartPlayback();
        while (PlayStep() != STEP_END) {
        }
        REPLAYRESULT r;
        PlayedResult(&r);
        benchmark::DoNotOptimize(r.nScore);
    }
    state.counters["bytes"] = static_cast<double>(replay.size());
}
BENCHMARK(BM_VerifyAnHour)->Unit(benchmark::kMillisecond);

// The check alone (magic, checksum, every step walked), without playing.
void BM_CheckAnHour(benchmark::State& state)
{
    const std::vector<uint8_t> replay = RecordPlay(60);
    char why[160];
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadReplay(replay.data(), static_cast<DWORD>(replay.size()), why, sizeof(why)));
}
BENCHMARK(BM_CheckAnHour)->Unit(benchmark::kMillisecond);

}  // namespace
