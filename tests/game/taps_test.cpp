// The layer's taps (core/input/taps.h) against the game's own key rule: a button tapped acts once,
// taps in a row act once each, a held one repeats as a held key does; the keyboard keeps the game's
// rule. The game's PollKeyboard runs as it does in play, at each frame of a clock of the test's.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "core/input/taps.h"
#include "core/win32/user.h"
#include "support/fresh_start.h"
#include "support/game_harness.h"

#include "game/clock.h"
#include "game/fixture.h"
#include "game/game.h"
#include "game/keyboard.h"
#include "game/pause.h"

using namespace harness;

namespace {

plat::input::Taps g_taps;
DWORD g_now;
std::vector<int> g_letGo;

void OnRead(std::span<const BYTE, 256> keys)
{
    g_taps.Read(keys, g_now, [](int vk, int) { g_letGo.push_back(vk); });
}

// A finger on a button: down at `at` ms, up `length` ms later.
struct Touch {
    DWORD at, length;
};

// One poll of the game at t, after letting go what the taps asked for; true when it acted (the
// piece moved, was pushed or turned), put back where it was so that there is always room.
bool PollOnce(DWORD t)
{
    for (int v : g_letGo) Keys({v}, false);
    g_letGo.clear();
    g_now = t;
    SetClock(t);
    const int x = g_nPieceX, y = g_nPieceY, rot = g_nPieceRot;
    EXPECT_TRUE(PollKeyboard());
    const bool acted = g_nPieceX != x || g_nPieceY != y || g_nPieceRot != rot;
    g_nPieceX = x;
    g_nPieceY = y;
    return acted;
}

void Start()
{
    StartPlaying();
    g_taps = {};
    g_letGo.clear();
}

void Source(int vk, bool down, bool tapped)
{
    if (!tapped) Keys({vk}, down);
    else if (down ? g_taps.Press(vk) : g_taps.Release(vk, 0)) Keys({vk}, down);
}

// Plays `touches` on vk over `ms`, a frame every `frame` ms; through the taps, or as the keyboard.
int Play(int vk, const std::vector<Touch>& touches, DWORD frame, DWORD ms, bool tapped)
{
    Start();
    int actions = 0;
    const DWORD start = 5000;
    DWORD last = start - 1;
    for (DWORD t = start; t <= start + ms; t += frame) {
        // What happened since the last frame, in order.
        for (const Touch& c : touches) {
            if (start + c.at > last && start + c.at <= t) Source(vk, true, tapped);
            if (start + c.at + c.length > last && start + c.at + c.length <= t) Source(vk, false, tapped);
        }
        actions += PollOnce(t);
        last = t;
    }
    Keys({vk}, false);
    return actions;
}

}  // namespace

TEST(Taps, EachTapActsOnceAndAHoldRepeatsAsAKeyDoes)
{
    const std::vector<Touch> one = {{20, 30}};
    const std::vector<Touch> two = {{20, 30}, {320, 30}};
    const std::vector<Touch> five = {{20, 25}, {80, 25}, {140, 25}, {200, 25}, {260, 25}};
    const std::vector<Touch> hold = {{20, 1000}};
    const struct { const char* what; const std::vector<Touch>& touches; int actions; } kCases[] = {
        {"one tap", one, 1}, {"two taps 0.3 s apart", two, 2}, {"five fast taps", five, 5},
    };
    const int kKeys[] = {VK_NUMPAD6, VK_NUMPAD4, VK_NUMPAD8, VK_SPACE, 'A', VK_RIGHT};
    InFreshProcess([&] {
        harness::FreshStart();
        plat::SetKeyReadHook(OnRead);
        for (DWORD frame : {16u, 17u, 33u, 50u}) {
            for (int vk : kKeys) {
                for (const auto& c : kCases) {
                    SCOPED_TRACE(std::string(c.what) + ", key " + std::to_string(vk) + ", a frame every " +
                                 std::to_string(frame) + " ms");
                    EXPECT_EQ(Play(vk, c.touches, frame, 1500, true), c.actions);
                }
                SCOPED_TRACE("a hold of 1 s, key " + std::to_string(vk) + ", a frame every " + std::to_string(frame));
                // Held, a button is a held key: as many moves as the keyboard makes, none after it is let go.
                const int held = Play(vk, hold, frame, 1500, true);
                EXPECT_EQ(held, Play(vk, hold, frame, 1500, false));
                EXPECT_GE(held, 1000 / (70 + 2 * static_cast<int>(frame)));
            }
        }
        plat::SetKeyReadHook(nullptr);
    });
}

TEST(Taps, TheKeyboardKeepsTheGamesRule)
{
    // A tap shorter than the delay only readies the key; the next acts at once, if more than the
    // delay has passed since.
    InFreshProcess([] {
        harness::FreshStart();
        EXPECT_EQ(Play(VK_RIGHT, {{20, 30}}, 16, 500, false), 0);
        EXPECT_EQ(Play(VK_RIGHT, {{20, 30}, {320, 30}}, 16, 500, false), 1);
    });
}

TEST(Taps, ATapAfterAHoldAPauseOrASlowFrameStillActsOnce)
{
    InFreshProcess([] {
        harness::FreshStart();
        plat::SetKeyReadHook(OnRead);
        // Let go while readied again after a repeat: the game's rule then acts at the next press's
        // first frame; the tap still acts once.
        for (DWORD gap : {100u, 400u}) {
            SCOPED_TRACE(gap);
            const int held = Play(VK_NUMPAD6, {{20, 100}}, 16, 600, false);
            EXPECT_EQ(Play(VK_NUMPAD6, {{20, 100}, {120 + gap, 30}}, 16, 600 + gap, true), held + 1);
        }
        // A pause between two taps (no reads for 2 s): the game moves its ticks on, and so do the taps.
        Start();
        int actions = 0;
        Source(VK_NUMPAD6, true, true);
        actions += PollOnce(1000);
        Source(VK_NUMPAD6, false, true);
        for (DWORD t = 1016; t < 1200; t += 16) actions += PollOnce(t);
        EXPECT_EQ(actions, 1);
        SetClock(1200);
        PauseGame();
        g_taps.Unread(1200);  // the paused frame, shown without reading the keys
        SetClock(3200);
        ResumeGame();
        Source(VK_NUMPAD6, true, true);
        actions += PollOnce(3216);
        Source(VK_NUMPAD6, false, true);
        for (DWORD t = 3232; t < 3600; t += 16) actions += PollOnce(t);
        EXPECT_EQ(actions, 2);

        // A slow frame (400 ms between two reads) is no pause: nothing moves on.
        Start();
        actions = 0;
        Source(VK_NUMPAD8, true, true);
        actions += PollOnce(1000);
        actions += PollOnce(1016);
        Source(VK_NUMPAD8, false, true);
        actions += PollOnce(1416);
        for (DWORD t = 1432; t < 1800; t += 16) actions += PollOnce(t);
        EXPECT_EQ(actions, 1);
        plat::SetKeyReadHook(nullptr);
    });
}
