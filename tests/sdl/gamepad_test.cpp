// Gamepads on the backend players run: SDL's off-screen driver with SDL's virtual pads, the game
// driven frame by frame as its main loop does. What the game sees is only the keyboard state.
#include "app/winmain.h"
#include "display/display.h"
#include "game/game.h"
#include "game/keyboard.h"
#include "game/pause.h"
#include "render/frame.h"

#include "core/backend.h"
#include "support/process.h"
#include "virtual_pad.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

// Handles what is waiting, as the main loop does between frames.
void Pump()
{
    for (int i = 0; i < 3; ++i) {
        MSG msg;
        while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        SDL_Delay(2);
    }
}

bool Held(int vk)
{
    Pump();
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    return (keys[vk] & 0x80) != 0;
}

// Frames for about `ms` milliseconds, or until `done` says so.
template <typename Done>
bool RunFrames(Uint32 ms, Done done)
{
    const Uint32 start = SDL_GetTicks();
    while (SDL_GetTicks() - start < ms) {
        Pump();
        if (g_bActive) {
            EXPECT_TRUE(PollKeyboard());
            FrameStep();
        }
        if (done()) return true;
    }
    return false;
}

void PushKey(SDL_Scancode sc, bool down)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = sc;
    SDL_PushEvent(&e);
}

class Gamepad : public ::testing::Test {
protected:
    void SetUp() override { Start("offscreen"); }

    void Start(const char* driver)
    {
        setenv("SDL_VIDEODRIVER", driver, 1);
        // A window without the keyboard focus (off screen, or on a display with no window
        // manager) would otherwise have SDL hold pads back.
        setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
        setenv("PLOMEK_WINDOWED", "1", 1);
        setenv("PLOMEK_NO_VSYNC", "1", 1);
        ASSERT_EQ(chdir(PLOMEK_DATA_DIR), 0);
        // The game starts SDL's pads by itself only where the machine shows a pad; virtual pads
        // need them started first, and pads the program started are the game's as ever.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        ASSERT_EQ(InitWindowAndDisplay(GetModuleHandleA(NULL), SW_SHOWDEFAULT), DD_OK);
        InitGame();
        Pump();
    }
};

// On X11 SDL is asked for events only when the display has some, while a pad is in use and a few
// times a second besides: a pad plugged in while nothing else happens is still found and heard.
class GamepadOnX11 : public Gamepad {
protected:
    void SetUp() override
    {
        if (!support::Have("Xvfb")) GTEST_SKIP() << "needs Xvfb";
        xvfb.emplace(800, 600);
        ASSERT_TRUE(xvfb->Started()) << xvfb->WhyNot();
        setenv("DISPLAY", xvfb->Display().c_str(), 1);
        Start("x11");
    }

    void TearDown() override
    {
        // The game lets go of the display before the display goes.
        plat::backend::Shutdown();
        xvfb.reset();
    }

    std::optional<support::Xvfb> xvfb;
};

TEST_F(Gamepad, TheDpadMovesThePieceAndUnpluggingLetsGo)
{
    VirtualPad pad;
    ASSERT_TRUE(pad.Plugged()) << SDL_GetError();
    Pump();
    const int x0 = g_nPieceX;
    pad.Button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
    EXPECT_TRUE(RunFrames(3000, [&] { return g_nPieceX > x0; })) << "the piece stayed at " << g_nPieceX;
    EXPECT_TRUE(Held(VK_RIGHT));

    pad.Unplug();
    EXPECT_FALSE(Held(VK_RIGHT));
    const int x1 = g_nPieceX;
    RunFrames(400, [] { return false; });
    EXPECT_EQ(g_nPieceX, x1);
}

struct ButtonCase {
    SDL_GameControllerButton button;
    int vk;
};
const ButtonCase kButtons[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_UP, VK_UP},       {SDL_CONTROLLER_BUTTON_DPAD_DOWN, VK_DOWN},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, VK_LEFT},   {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, VK_RIGHT},
    {SDL_CONTROLLER_BUTTON_A, VK_SPACE},          {SDL_CONTROLLER_BUTTON_B, 'A'},
    {SDL_CONTROLLER_BUTTON_START, 'R'},           {SDL_CONTROLLER_BUTTON_BACK, VK_ESCAPE},
    {SDL_CONTROLLER_BUTTON_Y, VK_PAUSE},
};

TEST_F(Gamepad, ButtonsAreTheGamesKeys)
{
    VirtualPad pad;
    ASSERT_TRUE(pad.Plugged()) << SDL_GetError();
    Pump();
    for (const ButtonCase& c : kButtons) {
        pad.Button(c.button, true);
        EXPECT_TRUE(Held(c.vk)) << "button " << c.button;
        pad.Button(c.button, false);
        EXPECT_FALSE(Held(c.vk)) << "button " << c.button;
    }
    // Buttons the game has no use for hold nothing.
    pad.Button(SDL_CONTROLLER_BUTTON_X, true);
    pad.Button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
    Pump();
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    for (int vk = 0; vk < 256; ++vk) EXPECT_EQ(keys[vk] & 0x80, 0) << vk;
}

TEST_F(Gamepad, TheTopButtonPausesAndResumes)
{
    VirtualPad pad;
    ASSERT_TRUE(pad.Plugged()) << SDL_GetError();
    Pump();
    ASSERT_FALSE(g_bPaused);
    pad.Button(SDL_CONTROLLER_BUTTON_Y, true);
    Pump();
    EXPECT_TRUE(g_bPaused);
    // Held on, it is one press: the game stays paused.
    Pump();
    EXPECT_TRUE(g_bPaused);
    pad.Button(SDL_CONTROLLER_BUTTON_Y, false);
    Pump();
    EXPECT_TRUE(g_bPaused);
    pad.Button(SDL_CONTROLLER_BUTTON_Y, true);
    Pump();
    EXPECT_FALSE(g_bPaused);
}

struct StickStep {
    SDL_GameControllerAxis axis;
    int value;
    bool left, right, up, down;
};
// In order: the stick pushed, held in between the two lines, and let back.
const StickStep kStick[] = {
    {SDL_CONTROLLER_AXIS_LEFTX, 5000, false, false, false, false},    // inside the dead zone
    {SDL_CONTROLLER_AXIS_LEFTX, 20000, false, true, false, false},
    {SDL_CONTROLLER_AXIS_LEFTX, 10000, false, true, false, false},    // not yet back
    {SDL_CONTROLLER_AXIS_LEFTX, 5000, false, false, false, false},
    {SDL_CONTROLLER_AXIS_LEFTX, 10000, false, false, false, false},   // not yet pushed
    {SDL_CONTROLLER_AXIS_LEFTX, -32768, true, false, false, false},
    {SDL_CONTROLLER_AXIS_LEFTX, 32767, false, true, false, false},    // straight across
    {SDL_CONTROLLER_AXIS_LEFTY, -20000, false, true, true, false},    // up is negative
    {SDL_CONTROLLER_AXIS_LEFTY, 20000, false, true, false, true},
    {SDL_CONTROLLER_AXIS_RIGHTX, -32768, false, true, false, true},   // the right stick is not used
    {SDL_CONTROLLER_AXIS_LEFTX, 0, false, false, false, true},
    {SDL_CONTROLLER_AXIS_LEFTY, 0, false, false, false, false},
};

TEST_F(Gamepad, TheLeftStickPastItsDeadZoneIsTheArrows)
{
    VirtualPad pad;
    ASSERT_TRUE(pad.Plugged()) << SDL_GetError();
    Pump();
    int step = 0;
    for (const StickStep& s : kStick) {
        pad.Axis(s.axis, s.value);
        EXPECT_EQ(Held(VK_LEFT), s.left) << "step " << step;
        EXPECT_EQ(Held(VK_RIGHT), s.right) << "step " << step;
        EXPECT_EQ(Held(VK_UP), s.up) << "step " << step;
        EXPECT_EQ(Held(VK_DOWN), s.down) << "step " << step;
        ++step;
    }
}

TEST_F(Gamepad, KeyboardAndPadHoldingOneKeyReadAsHeldUntilBothLetGo)
{
    VirtualPad pad;
    ASSERT_TRUE(pad.Plugged()) << SDL_GetError();
    Pump();
    // The pad lets go first, then the other way round.
    PushKey(SDL_SCANCODE_RIGHT, true);
    pad.Button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
    EXPECT_TRUE(Held(VK_RIGHT));
    pad.Button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);
    EXPECT_TRUE(Held(VK_RIGHT));
    PushKey(SDL_SCANCODE_RIGHT, false);
    EXPECT_FALSE(Held(VK_RIGHT));

    pad.Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
    PushKey(SDL_SCANCODE_LEFT, true);
    PushKey(SDL_SCANCODE_LEFT, false);
    EXPECT_TRUE(Held(VK_LEFT));
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    EXPECT_TRUE(Held(VK_LEFT));
    pad.Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false);
    EXPECT_FALSE(Held(VK_LEFT));

    // A release the keyboard never pressed does not free what the pad holds.
    pad.Button(SDL_CONTROLLER_BUTTON_A, true);
    PushKey(SDL_SCANCODE_SPACE, false);
    EXPECT_TRUE(Held(VK_SPACE));
}

TEST_F(Gamepad, TwoPadsAndOneUnpluggedLeaveTheOthersKeysHeld)
{
    VirtualPad first;
    VirtualPad second;
    ASSERT_TRUE(first.Plugged() && second.Plugged()) << SDL_GetError();
    Pump();
    first.Button(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
    first.Button(SDL_CONTROLLER_BUTTON_A, true);
    second.Button(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
    EXPECT_TRUE(Held(VK_UP));
    EXPECT_TRUE(Held(VK_SPACE));
    first.Unplug();
    EXPECT_TRUE(Held(VK_UP));
    EXPECT_FALSE(Held(VK_SPACE));
    second.Unplug();
    EXPECT_FALSE(Held(VK_UP));
    // Plugged in again while the game runs, a pad is taken up at once.
    VirtualPad third;
    ASSERT_TRUE(third.Plugged());
    Pump();
    third.Button(SDL_CONTROLLER_BUTTON_START, true);
    EXPECT_TRUE(Held('R'));
}

TEST_F(GamepadOnX11, APadPluggedInWhileNothingHappensIsFoundAndHeard)
{
    RunFrames(600, [] { return false; });  // long enough for SDL to go unasked between frames
    VirtualPad pad;
    ASSERT_TRUE(pad.Plugged()) << SDL_GetError();
    RunFrames(400, [] { return false; });
    pad.Button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
    EXPECT_TRUE(RunFrames(3000, [] { return Held(VK_RIGHT); }));
    pad.Button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);
    EXPECT_FALSE(Held(VK_RIGHT));
    pad.Button(SDL_CONTROLLER_BUTTON_A, true);
    pad.Unplug();
    EXPECT_FALSE(Held(VK_SPACE)) << "an unplugged pad lets go";
}

}  // namespace
