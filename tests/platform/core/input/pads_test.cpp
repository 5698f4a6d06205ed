// Pads as the game's keys, the rule every backend's pads go through: a key is down while anything
// holds it, a stick counts past its press line and until it is back inside its release line, and a
// pad that goes lets go of what it held.
#include <windows.h>

#include "core/input/pads.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_told;  // what the holders told, "+vk" or "-vk"

void Tell(int vk, bool down)
{
    g_told.push_back((down ? "+" : "-") + std::to_string(vk));
}

class Pads : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_told.clear();
        holders.SetSink(Tell);
    }
    plat::pads::Holders holders;
};

TEST_F(Pads, EachControlHoldsItsKey)
{
    const struct { plat::pads::Control control; int vk; } cases[] = {
        {plat::pads::kDpadUp, VK_UP},       {plat::pads::kDpadDown, VK_DOWN}, {plat::pads::kDpadLeft, VK_LEFT},
        {plat::pads::kDpadRight, VK_RIGHT}, {plat::pads::kButtonA, VK_SPACE}, {plat::pads::kButtonB, 'A'},
        {plat::pads::kStart, 'R'},          {plat::pads::kBack, VK_ESCAPE},   {plat::pads::kButtonY, VK_PAUSE},
    };
    plat::pads::Pad pad;
    for (const auto& c : cases) {
        EXPECT_EQ(plat::pads::KeyOf(c.control), c.vk);
        pad.Button(c.control, true, holders);
        EXPECT_TRUE(holders.Held(c.vk)) << c.vk;
        pad.Button(c.control, false, holders);
        EXPECT_FALSE(holders.Held(c.vk)) << c.vk;
    }
    EXPECT_EQ(plat::pads::KeyOf(plat::pads::kControls), 0);
}

TEST_F(Pads, AKeyGoesDownWithItsFirstHolderAndUpWithItsLast)
{
    plat::pads::Pad one, two;
    one.Button(plat::pads::kDpadRight, true, holders);
    two.StickX(32767, holders);
    holders.Hold(VK_RIGHT, true);               // the keyboard too
    one.Button(plat::pads::kDpadRight, true, holders);  // no change: not a second hold
    one.Button(plat::pads::kDpadRight, false, holders);
    holders.Hold(VK_RIGHT, false);
    EXPECT_TRUE(holders.Held(VK_RIGHT));
    two.LetGo(holders);                          // unplugged
    EXPECT_FALSE(holders.Held(VK_RIGHT));
    holders.Hold(VK_RIGHT, false);               // a release nobody pressed
    EXPECT_EQ(g_told, (std::vector<std::string>{"+39", "-39"}));
}

TEST_F(Pads, LettingGoOfEverythingTellsEachKeyOnceAndLaterReleasesChangeNothing)
{
    plat::pads::Pad pad;
    pad.Button(plat::pads::kButtonA, true, holders);
    pad.StickY(-20000, holders);
    holders.Hold(VK_UP, true);
    holders.LetGoAll();
    EXPECT_FALSE(holders.Held(VK_UP));
    pad.Forget();
    holders.Hold(VK_UP, false);
    pad.Button(plat::pads::kButtonA, false, holders);
    // Still held when the game has the player again: taken up afresh.
    pad.Button(plat::pads::kButtonA, true, holders);
    EXPECT_EQ(g_told, (std::vector<std::string>{"+32", "+38", "-32", "-38", "+32"}));
}

TEST_F(Pads, TheStickCountsPastItsPressLineAndUntilBackInsideItsReleaseLine)
{
    const struct { bool y; int value; bool left, right, up, down; } steps[] = {
        {false, 5000, false, false, false, false},
        {false, plat::pads::kStickPress - 1, false, false, false, false},
        {false, plat::pads::kStickPress, false, true, false, false},
        {false, plat::pads::kStickRelease, false, true, false, false},  // not yet back
        {false, plat::pads::kStickRelease - 1, false, false, false, false},
        {false, -plat::pads::kStickPress, true, false, false, false},
        {false, -10000, true, false, false, false},                     // eased back, still pushed
        {false, -plat::pads::kStickRelease, true, false, false, false},
        {false, -plat::pads::kStickRelease + 1, false, false, false, false},
        {true, -plat::pads::kStickPress, false, false, true, false},
        {true, -plat::pads::kStickRelease, false, false, true, false},
        {true, -plat::pads::kStickRelease + 1, false, false, false, false},
        {false, -plat::pads::kStickPress, true, false, false, false},
        {false, 32767, false, true, false, false},                      // straight across
        {true, -32768, false, true, true, false},                       // up is negative
        {true, 20000, false, true, false, true},
        {false, 0, false, false, false, true},
        {true, 0, false, false, false, false},
    };
    plat::pads::Pad pad;
    int step = 0;
    for (const auto& s : steps) {
        if (s.y) pad.StickY(s.value, holders);
        else pad.StickX(s.value, holders);
        EXPECT_EQ(holders.Held(VK_LEFT), s.left) << "step " << step;
        EXPECT_EQ(holders.Held(VK_RIGHT), s.right) << "step " << step;
        EXPECT_EQ(holders.Held(VK_UP), s.up) << "step " << step;
        EXPECT_EQ(holders.Held(VK_DOWN), s.down) << "step " << step;
        ++step;
    }
}

}  // namespace
