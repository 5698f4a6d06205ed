// SDL's pads started only when a pad may be there: the rule over made-up /dev/input and
// /sys/class/input folders, the watch on them, and the pads started once one comes.
#include "sdl/desktop.h"
#include "sdl/gamepad.h"
#include "sdl/pad_watch.h"

#include "support/process.h"
#include "support/scratch.h"
#include "virtual_pad.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using plat::sdl::InputPlaces;
using plat::sdl::PadMayBeThere;
using plat::sdl::PadWatch;

// Capability bits as the kernel writes them on a 64-bit machine.
constexpr const char* kKeyboard = "1000000000007 ff9f207ac14057ff febeffdfffefffff fffffffffffffffe\n";
constexpr const char* kMouse = "1f0000 0 0 0 0\n";
constexpr const char* kTouchpad = "e520 10000 0 0 0 0\n";
constexpr const char* kGamepad = "7cdb000000000000 0 0 0 0\n";
constexpr const char* kJoystick = "ffff00000000 0 0 0 0\n";
constexpr const char* kWheel = "f 0 0 0 0 0 0 0 0 0 0 0\n";  // extra buttons only

constexpr const char* kUnreadable = nullptr;  // a capability file that cannot be read

struct Tree {
    std::vector<const char*> nodes;                            // in /dev/input
    std::vector<std::pair<const char*, const char*>> byId;     // links in /dev/input/by-id, to what
    std::vector<std::pair<const char*, const char*>> devices;  // /sys/class/input/<name>/capabilities/key
};

void Touch(const fs::path& path)
{
    std::ofstream(path).put('\n');
}

InputPlaces Make(const support::ScratchFolder& scratch, const Tree& tree)
{
    const InputPlaces places{scratch / "dev/input", scratch / "sys/class/input"};
    fs::create_directories(places.devices);
    fs::create_directories(places.classes);
    for (const char* node : tree.nodes) {
        Touch(fs::path(places.devices) / node);
        // Nodes that this user may not open still say a device is there.
        fs::permissions(fs::path(places.devices) / node, fs::perms::none);
    }
    if (!tree.byId.empty()) fs::create_directories(fs::path(places.devices) / "by-id");
    for (const auto& [link, to] : tree.byId) fs::create_symlink(to, fs::path(places.devices) / "by-id" / link);
    for (const auto& [name, key] : tree.devices) {
        const fs::path caps = fs::path(places.classes) / name / "capabilities";
        fs::create_directories(caps);
        if (key == kUnreadable) fs::create_directory(caps / "key");  // a read fails even for root
        else std::ofstream(caps / "key") << key;
    }
    return places;
}

struct RuleCase {
    const char* what;
    Tree tree;
    bool pad;
};

const RuleCase kRules[] = {
    {"nothing", {}, false},
    {"a keyboard, a mouse and a touchpad",
     {{"event0", "event1", "event2", "mouse0", "mice"},
      {{"usb-Keys-event-kbd", "../event0"}, {"usb-Mouse-event-mouse", "../event1"}, {"usb-Mouse-mouse", "../mouse0"}},
      {{"input0", kKeyboard}, {"input1", kMouse}, {"input2", kTouchpad}}},
     false},
    {"a joystick node", {{"event0", "js0"}, {}, {}}, true},
    {"names that only begin like one", {{"js", "jsx", "json"}, {}, {}}, false},
    {"a joystick link", {{"event4"}, {{"usb-Pad_F310-event-joystick", "../event4"}}, {}}, true},
    {"a joystick link to a node gone", {{}, {{"usb-Pad-joystick", "../js0"}}, {}}, true},
    {"a gamepad's buttons", {{"event3"}, {}, {{"input0", kKeyboard}, {"input3", kGamepad}}}, true},
    {"a joystick's buttons", {{}, {}, {{"input7", kJoystick}}}, true},
    {"a wheel's extra buttons", {{}, {}, {{"input12", kWheel}}}, true},
    {"buttons on what is not an input device", {{}, {}, {{"event3", kGamepad}, {"inputs", kGamepad}}}, false},
    {"an unreadable capability file", {{}, {}, {{"input3", kUnreadable}, {"input4", kMouse}}}, false},
    {"what is not a bit map", {{}, {}, {{"input1", "pad\n"}, {"input2", "ffff00000000 0x0 0 0 0\n"}, {"input3", ""}}}, false},
    {"a bit map too long for the kernel's",
     {{}, {}, {{"input1", "ffff00000000 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"}}},
     false},
};

TEST(PadRule, FindsJoystickLikeDevicesOnly)
{
    for (const RuleCase& c : kRules) {
        support::ScratchFolder scratch;
        EXPECT_EQ(PadMayBeThere(Make(scratch, c.tree)), c.pad) << c.what;
    }
    support::ScratchFolder scratch;
    EXPECT_FALSE(PadMayBeThere({scratch / "missing/input", scratch / "missing/class"})) << "no folders at all";
}

TEST(PadWatch, ANodeMadeInTheFolderIsSeenWhenItIsAPads)
{
    support::ScratchFolder scratch;
    const InputPlaces places = Make(scratch, {{"event0"}, {}, {{"input0", kKeyboard}}});
    PadWatch watch;
    ASSERT_TRUE(watch.Start(places));
    EXPECT_FALSE(watch.PadCame());

    // A second keyboard comes: no pad.
    Make(scratch, {{"event1"}, {}, {{"input1", kKeyboard}}});
    EXPECT_FALSE(watch.PadCame());
    // A pad comes: the kernel lists it before its node is made.
    Make(scratch, {{}, {}, {{"input2", kGamepad}}});
    Touch(fs::path(places.devices) / "event2");
    EXPECT_TRUE(watch.PadCame());
    EXPECT_TRUE(watch.Watching());
}

TEST(PadWatch, AFolderMadeLaterIsWatchedFromItsParentAndAgainWhenItGoes)
{
    support::ScratchFolder scratch;
    const InputPlaces places{scratch / "input", scratch / "class"};
    PadWatch watch;
    ASSERT_TRUE(watch.Start(places));
    EXPECT_FALSE(watch.PadCame());
    Touch(scratch / "other");
    EXPECT_FALSE(watch.PadCame());

    fs::create_directory(places.devices);
    Touch(fs::path(places.devices) / "event0");
    EXPECT_FALSE(watch.PadCame());
    Touch(fs::path(places.devices) / "js0");
    EXPECT_TRUE(watch.PadCame());

    // Gone with its last device, and back with a pad at once.
    fs::remove_all(places.devices);
    EXPECT_FALSE(watch.PadCame());
    fs::create_directory(places.devices);
    Touch(fs::path(places.devices) / "js0");
    EXPECT_TRUE(watch.PadCame());
}

TEST(PadWatch, NothingToWatchIsSaid)
{
    support::ScratchFolder scratch;
    PadWatch watch;
    EXPECT_FALSE(watch.Start({scratch / "no/input", scratch / "no/class"}));
    EXPECT_FALSE(watch.Watching());
    EXPECT_FALSE(watch.PadCame());
}

// What the pads' start is given to hold: the keys they press.
int g_lastKey = 0;
void Sink(int vk, bool down)
{
    if (down) g_lastKey = vk;
}

bool PadsStarted()
{
    return SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0;
}

// Everything of SDL's joysticks let go, however often it was started.
void StopPads()
{
    for (int i = 0; i < 8 && SDL_WasInit(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK); ++i)
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK);
}

// SDL's events handed to the pads until `done`, for 3 s at the most; `added` tells whether a pad
// was announced.
template <typename Done>
bool PadEventsUntil(Done done, bool& added)
{
    for (const Uint64 start = SDL_GetTicks64(); SDL_GetTicks64() - start < 3000; SDL_Delay(5)) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            added = added || e.type == SDL_CONTROLLERDEVICEADDED;
            plat::backend::pad::Translate(e);
        }
        if (done()) return true;
    }
    return false;
}

struct StartCase {
    const char* what;
    Tree tree;
    bool joystickStarted;  // by the program, before
    bool deviceNamed;      // SDL_JOYSTICK_DEVICE
    bool folders = true;
    bool now;
};

const StartCase kStarts[] = {
    {"no pad", {{"event0"}, {}, {{"input0", kKeyboard}}}, false, false, true, false},
    {"a pad", {{"event0", "js0"}, {}, {}}, false, false, true, true},
    {"the program's joysticks", {}, true, false, true, true},
    {"a device named to SDL", {}, false, true, true, true},
    {"nothing to watch", {}, false, false, false, true},
};

TEST(LazyPads, StartNowOnlyWhenAPadMayBeThere)
{
    for (const StartCase& c : kStarts) {
        support::ScratchFolder scratch;
        InputPlaces places = Make(scratch, c.tree);
        if (!c.folders) places = {scratch / "no/input", scratch / "no/class"};
        if (c.joystickStarted) {
            ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        }
        if (c.deviceNamed) setenv("SDL_JOYSTICK_DEVICE", (scratch / "pad").c_str(), 1);
        plat::backend::pad::Init(Sink, places);
        EXPECT_EQ(PadsStarted(), c.now) << c.what;
        unsetenv("SDL_JOYSTICK_DEVICE");
        StopPads();
    }
}

TEST(LazyPads, APadPluggedInLaterStartsThePadsAndIsHeard)
{
    support::ScratchFolder scratch;
    const InputPlaces places = Make(scratch, {{"event0"}, {}, {{"input0", kKeyboard}}});
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    plat::backend::pad::Init(Sink, places);
    ASSERT_FALSE(PadsStarted());
    // The test's own virtual pad is there before SDL's pads start, as a real one would be: SDL's
    // joysticks alone are started for it, after the decision was made.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    VirtualPad pad;
    ASSERT_TRUE(pad.Plugged()) << SDL_GetError();

    Touch(fs::path(places.devices) / "js0");
    const Uint64 start = SDL_GetTicks64();
    while (!PadsStarted() && SDL_GetTicks64() - start < 3000) {
        plat::backend::pad::Look();
        SDL_Delay(5);
    }
    ASSERT_TRUE(PadsStarted()) << "the pads were not started within 3 s";
    // The pad already there is announced as added, and then heard.
    bool added = false;
    ASSERT_TRUE(PadEventsUntil([] { return plat::backend::pad::AnyOpen(); }, added));
    EXPECT_TRUE(added);
    pad.Button(SDL_CONTROLLER_BUTTON_START, true);
    EXPECT_TRUE(PadEventsUntil([] { return g_lastKey != 0; }, added));
    EXPECT_EQ(g_lastKey, 'R');
    pad.Unplug();
    StopPads();
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

// On X11 the watch is polled with the display's connection: the one poll says which has something.
TEST(LazyPads, TheWatchIsPolledWithTheDisplay)
{
    if (!support::Have("Xvfb")) GTEST_SKIP() << "needs Xvfb";
    support::Xvfb xvfb(320, 240);
    ASSERT_TRUE(xvfb.Started()) << xvfb.WhyNot();
    setenv("DISPLAY", xvfb.Display().c_str(), 1);
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("pads", 0, 0, 64, 64, 0);
    ASSERT_TRUE(window) << SDL_GetError();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {}
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);

    bool ready = true;
    plat::sdl::DisplayHasInput(window, ends[0], ready);
    EXPECT_FALSE(ready);
    ASSERT_EQ(write(ends[1], "x", 1), 1);
    EXPECT_TRUE(plat::sdl::DisplayHasInput(window, ends[0], ready));
    EXPECT_TRUE(ready);
    plat::sdl::DisplayHasInput(window, -1, ready);
    EXPECT_FALSE(ready) << "no descriptor, nothing ready";

    close(ends[0]);
    close(ends[1]);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
