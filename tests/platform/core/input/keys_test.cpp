// The one key table the SDL and web backends look keys up in, and the Alt+Enter rule they share.
#include <gtest/gtest.h>
#include <windows.h>

#include "core/input/keys.h"

#include <set>
#include <string>

namespace {

// Every key the game and the layer act on, by its place on the keyboard.
struct Expected {
    // Only labels a failure through SCOPED_TRACE; neither look-up is given it.
    const char* name;
    int usage;  // USB usage, as SDL's scancode
    // The browser's KeyboardEvent.code, which names a place on the keyboard rather than the letter
    // printed there.
    const char* code;
    // What both look-ups must answer. It need not be unique: Enter and numpad Enter both give
    // VK_RETURN, and the two Alts both give VK_MENU.
    int vk;
};
const Expected kUsed[] = {
    {"Left", 80, "ArrowLeft", VK_LEFT},        {"Right", 79, "ArrowRight", VK_RIGHT},
    {"Up", 82, "ArrowUp", VK_UP},              {"Down", 81, "ArrowDown", VK_DOWN},
    {"numpad 4", 92, "Numpad4", VK_NUMPAD4},   {"numpad 6", 94, "Numpad6", VK_NUMPAD6},
    {"numpad 8", 96, "Numpad8", VK_NUMPAD8},   {"Space", 44, "Space", VK_SPACE},
    {"A", 4, "KeyA", 'A'},                     {"J", 13, "KeyJ", 'J'},
    {"K", 14, "KeyK", 'K'},                    {"R", 21, "KeyR", 'R'},
    {"P", 19, "KeyP", 'P'},                    {"M", 16, "KeyM", 'M'},
    {"Pause", 72, "Pause", VK_PAUSE},          {"Esc", 41, "Escape", VK_ESCAPE},
    {"Enter", 40, "Enter", VK_RETURN},         {"numpad Enter", 88, "NumpadEnter", VK_RETURN},
    {"left Alt", 226, "AltLeft", VK_MENU},     {"right Alt", 230, "AltRight", VK_MENU},
    {"F4", 61, "F4", VK_F1 + 3},               {"left Shift", 225, "ShiftLeft", VK_SHIFT},
};

// The expected values are written out here instead of being taken from the table, so a wrong row
// in the table cannot confirm itself.
TEST(Keys, EveryKeyTheGameUsesIsFoundByItsUsageAndByItsCode)
{
    for (const auto& k : kUsed) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(plat::keys::FromUsage(k.usage), k.vk);
        EXPECT_EQ(plat::keys::FromCode(k.code), k.vk);
    }
}

// Goes through the real table, so a row added later is checked without touching this test.
TEST(Keys, TheTableNamesEachKeyOnceAndBothLookUpsAgree)
{
    std::set<int> usages;
    std::set<std::string> codes;
    for (const auto& k : plat::keys::Table()) {
        SCOPED_TRACE(std::string(k.code));
        // insert().second is false when the set already holds the value, which is how a second row
        // for the same key shows up.
        EXPECT_TRUE(usages.insert(k.usage).second) << "usage " << k.usage << " twice";
        EXPECT_TRUE(codes.insert(std::string(k.code)).second) << "code twice";
        // 0 is the look-ups' answer for an unknown key, so no row may carry it; with the upper
        // bound a key code stays within 1 to 255.
        EXPECT_GT(k.vk, 0);
        EXPECT_LT(k.vk, 256);
        EXPECT_EQ(plat::keys::FromUsage(k.usage), k.vk);
        EXPECT_EQ(plat::keys::FromCode(k.code), k.vk);
    }
    // Keys the game never sees, and codes that are not keys at all.
    for (int usage : {0, 1, 57 /* Caps Lock */, 227 /* left GUI */, 255, 256, -1, 100000})
        EXPECT_EQ(plat::keys::FromUsage(usage), 0) << usage;
    // Only the exact text matches: a different case, a trailing space, a mere beginning or an
    // extra letter all give 0.
    for (const char* code : {"", "CapsLock", "MetaLeft", "keya", "KeyA ", "Arrow", "ArrowLeftX"})
        EXPECT_EQ(plat::keys::FromCode(code), 0) << code;
}

// The press that toggles also claims the Enter's repeats and its release, whatever Alt does
// meanwhile. Without that the game would get a release for a press it never saw.
TEST(Keys, AltEnterTogglesOnceAndTheGameSeesNoneOfItsEnter)
{
    using plat::keys::AltEnter;
    // One key event as the rule receives it, with the answer it must give; alt is the state of Alt
    // at that event, not at the press before it.
    struct Step {
        int vk;
        bool down, alt, repeat;
        AltEnter::Action expected;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"Alt+Enter, Enter let go before Alt",
         {{VK_RETURN, true, true, false, AltEnter::Toggle}, {VK_RETURN, false, true, false, AltEnter::Swallow}}},
        {"Alt let go first: the Enter's release is still swallowed",
         {{VK_RETURN, true, true, false, AltEnter::Toggle}, {VK_RETURN, false, false, false, AltEnter::Swallow},
          {VK_RETURN, true, false, false, AltEnter::Pass}, {VK_RETURN, false, false, false, AltEnter::Pass}}},
        {"held: the repeats toggle nothing more",
         {{VK_RETURN, true, true, false, AltEnter::Toggle}, {VK_RETURN, true, true, true, AltEnter::Swallow},
          {VK_RETURN, true, true, true, AltEnter::Swallow}, {VK_RETURN, false, true, false, AltEnter::Swallow}}},
        {"Enter alone is the game's",
         {{VK_RETURN, true, false, false, AltEnter::Pass}, {VK_RETURN, false, false, false, AltEnter::Pass}}},
        {"Enter pressed before Alt: its release is the game's",
         {{VK_RETURN, true, false, false, AltEnter::Pass}, {VK_RETURN, false, true, false, AltEnter::Pass}}},
        {"other keys with Alt are the game's",
         {{VK_SPACE, true, true, false, AltEnter::Pass}, {VK_MENU, false, true, false, AltEnter::Pass}}},
        {"twice in a row toggles twice",
         {{VK_RETURN, true, true, false, AltEnter::Toggle}, {VK_RETURN, false, true, false, AltEnter::Swallow},
          {VK_RETURN, true, true, false, AltEnter::Toggle}, {VK_RETURN, false, true, false, AltEnter::Swallow}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rule remembers a swallowed Enter from one event to the next, so each case needs its
        // own, and its steps must run in order.
        AltEnter rule;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            EXPECT_EQ(rule.Key(s.vk, s.down, s.alt, s.repeat), s.expected) << "step " << i;
        }
    }
}

}  // namespace
