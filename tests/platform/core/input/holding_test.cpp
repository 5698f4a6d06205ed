// The keyboard, the page's buttons and the pads as holders of the game's keys, as both the desktop
// and the page use them: repeats, presses and releases that do not pair, Alt+Enter, and the player
// leaving with keys held.
#include <windows.h>

#include "core/input/holding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using plat::keys::AltEnter;

std::vector<std::string> g_told;  // what reached the game, "+vk" or "-vk"

void Tell(int vk, bool down)
{
    g_told.push_back((down ? "+" : "-") + std::to_string(vk));
}

std::string Plus(int vk) { return "+" + std::to_string(vk); }
std::string Minus(int vk) { return "-" + std::to_string(vk); }

constexpr int kUsageA = 4, kUsageReturn = 40, kUsageKeypadEnter = 88, kUsageLeft = 80;

class Holding : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_told.clear();
        keys.SetSink(Tell);
    }
    AltEnter::Action Key(int usage, int vk, bool down, bool alt = false, bool repeat = false)
    {
        return keys.Keyboard(usage, vk, down, alt, repeat);
    }
    plat::input::Keys keys;
};

TEST_F(Holding, TheKeyboardAlone)
{
    struct Step {
        int  usage, vk;
        bool down, repeat;
    };
    const struct {
        const char*              name;
        std::vector<Step>        steps;
        std::vector<std::string> told;
    } cases[] = {
        {"press and release", {{kUsageA, 'A', true, false}, {kUsageA, 'A', false, false}}, {Plus('A'), Minus('A')}},
        {"the system's repeats pass on as presses",
         {{kUsageA, 'A', true, false}, {kUsageA, 'A', true, true}, {kUsageA, 'A', true, true}, {kUsageA, 'A', false, false}},
         {Plus('A'), Plus('A'), Plus('A'), Minus('A')}},
        {"a press again without the repeat flag is a repeat too",
         {{kUsageA, 'A', true, false}, {kUsageA, 'A', true, false}}, {Plus('A'), Plus('A')}},
        {"a release never pressed (held when the window opened)", {{kUsageA, 'A', false, false}}, {}},
        {"a repeat of a key never pressed holds it, so its release pairs",
         {{kUsageA, 'A', true, true}, {kUsageA, 'A', false, false}}, {Plus('A'), Minus('A')}},
        {"two keys of one virtual key: down until both are up",
         {{kUsageReturn, VK_RETURN, true, false}, {kUsageKeypadEnter, VK_RETURN, true, false},
          {kUsageReturn, VK_RETURN, false, false}, {kUsageKeypadEnter, VK_RETURN, false, false}},
         {Plus(VK_RETURN), Minus(VK_RETURN)}},
        {"a place past the keyboard's is nothing", {{700, 'A', true, false}}, {}},
    };
    for (const auto& c : cases) {
        plat::input::Keys fresh;
        fresh.SetSink(Tell);
        g_told.clear();
        for (const Step& s : c.steps) EXPECT_EQ(fresh.Keyboard(s.usage, s.vk, s.down, false, s.repeat), AltEnter::Pass);
        EXPECT_EQ(g_told, c.told) << c.name;
    }
}

TEST_F(Holding, AltEnterIsTheWindowsAndNeverTheGames)
{
    EXPECT_EQ(Key(kUsageReturn, VK_RETURN, true, true), AltEnter::Toggle);
    EXPECT_EQ(Key(kUsageReturn, VK_RETURN, true, true, true), AltEnter::Swallow);
    EXPECT_EQ(Key(kUsageReturn, VK_RETURN, false, false), AltEnter::Swallow);
    EXPECT_TRUE(g_told.empty());
    // Enter alone is the game's again.
    EXPECT_EQ(Key(kUsageReturn, VK_RETURN, true), AltEnter::Pass);
    EXPECT_EQ(g_told, std::vector<std::string>{Plus(VK_RETURN)});
}

TEST_F(Holding, AKeyIsDownWhileAnythingHoldsIt)
{
    Key(kUsageLeft, VK_LEFT, true);
    keys.Pad(0).Button(plat::pads::kDpadLeft, true, keys.Holders());
    keys.Button(VK_LEFT, true);
    Key(kUsageLeft, VK_LEFT, false);
    keys.Button(VK_LEFT, false);
    keys.Button(VK_LEFT, false);  // the button's second release pairs with nothing
    EXPECT_EQ(g_told, std::vector<std::string>{Plus(VK_LEFT)});
    keys.Pad(0).Button(plat::pads::kDpadLeft, false, keys.Holders());
    EXPECT_EQ(g_told, (std::vector<std::string>{Plus(VK_LEFT), Minus(VK_LEFT)}));
}

TEST_F(Holding, ThePlayerLeavingLetsGoOfEverythingOnce)
{
    Key(kUsageA, 'A', true);
    keys.Button(VK_SPACE, true);
    keys.Pad(1).Button(plat::pads::kDpadLeft, true, keys.Holders());
    Key(kUsageLeft, VK_LEFT, true);
    g_told.clear();
    keys.PlayerLeft();
    EXPECT_EQ(g_told, (std::vector<std::string>{Minus(VK_SPACE), Minus(VK_LEFT), Minus('A')}));

    // Releases that come late change nothing; a press afterwards is a press, not a repeat.
    g_told.clear();
    Key(kUsageA, 'A', false);
    keys.Button(VK_SPACE, false);
    Key(kUsageLeft, VK_LEFT, false);
    EXPECT_TRUE(g_told.empty());
    // The pad's next report of what it still holds takes the key up again.
    keys.Pad(1).Button(plat::pads::kDpadLeft, true, keys.Holders());
    Key(kUsageA, 'A', true);
    EXPECT_EQ(g_told, (std::vector<std::string>{Plus(VK_LEFT), Plus('A')}));
}

}  // namespace
