// Pads: the d-pad and the left stick are the arrow keys, A is space, B the A key, Start R, Back
// Esc and Y (the top button) Pause. A pad unplugged lets go of everything it held.
#include "sdl/gamepad.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>

namespace plat::backend::pad {
namespace {

// What a pad can hold: its buttons, and the stick pushed one way or another.
enum Source : uint8_t { kDpadUp, kDpadDown, kDpadLeft, kDpadRight, kButtonA, kButtonB, kStart, kBack,
                        kStickLeft, kStickRight, kStickUp, kStickDown, kButtonY, kSources };
constexpr std::array<int, kSources> kSourceKey = {VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT, VK_SPACE, 'A', 'R',
                                                  VK_ESCAPE, VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, VK_PAUSE};

// The stick counts as pushed past about 40 % of its travel and as back below 25 %, so that a
// stick resting near the line does not flicker.
constexpr int kStickPress = 13000;
constexpr int kStickRelease = 8000;

constexpr size_t kMaxPads = 8;
constexpr SDL_JoystickID kNoPad = -1;

struct Pad {
    SDL_JoystickID id = kNoPad;
    std::bitset<kSources> held;
};

struct State {
    KeySink sink = nullptr;
    std::array<uint8_t, 256> holders{};
    std::bitset<SDL_NUM_SCANCODES> keyboard;
    std::array<Pad, kMaxPads> pads{};
};

State g_state;

void Hold(int vk, bool down)
{
    if (vk <= 0 || vk > 255) return;
    uint8_t& n = g_state.holders[static_cast<size_t>(vk)];
    if (down) {
        if (n == UINT8_MAX) return;
        if (n++ == 0 && g_state.sink) g_state.sink(vk, true);
    } else {
        if (n == 0) return;
        if (--n == 0 && g_state.sink) g_state.sink(vk, false);
    }
}

void Set(Pad& pad, Source s, bool down)
{
    if (pad.held[s] == down) return;
    pad.held[s] = down;
    Hold(kSourceKey[s], down);
}

Pad* Find(SDL_JoystickID id)
{
    for (Pad& p : g_state.pads)
        if (p.id == id) return &p;
    return nullptr;
}

void Added(int deviceIndex)
{
    SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
    if (!c) return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
    // A pad announced twice (at start and again) is opened once; beyond kMaxPads they are not used.
    Pad* slot = Find(id) ? nullptr : Find(kNoPad);
    if (!slot) {
        SDL_GameControllerClose(c);
        return;
    }
    slot->id = id;
    slot->held.reset();
}

void Removed(SDL_JoystickID id)
{
    Pad* pad = Find(id);
    if (!pad) return;
    for (size_t s = 0; s < kSources; ++s) Set(*pad, static_cast<Source>(s), false);
    pad->id = kNoPad;
    if (SDL_GameController* c = SDL_GameControllerFromInstanceID(id)) SDL_GameControllerClose(c);
}

void Button(Pad& pad, uint8_t button, bool down)
{
    switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP:    Set(pad, kDpadUp, down); break;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:  Set(pad, kDpadDown, down); break;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:  Set(pad, kDpadLeft, down); break;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: Set(pad, kDpadRight, down); break;
    case SDL_CONTROLLER_BUTTON_A:          Set(pad, kButtonA, down); break;
    case SDL_CONTROLLER_BUTTON_B:          Set(pad, kButtonB, down); break;
    case SDL_CONTROLLER_BUTTON_START:      Set(pad, kStart, down); break;
    case SDL_CONTROLLER_BUTTON_BACK:       Set(pad, kBack, down); break;
    case SDL_CONTROLLER_BUTTON_Y:          Set(pad, kButtonY, down); break;
    default: break;
    }
}

// One direction of the stick: pushed past the press line, or back inside the release line.
void Stick(Pad& pad, Source negative, Source positive, int value)
{
    if (value <= -kStickPress) Set(pad, negative, true);
    else if (value > -kStickRelease) Set(pad, negative, false);
    if (value >= kStickPress) Set(pad, positive, true);
    else if (value < kStickRelease) Set(pad, positive, false);
}

}  // namespace

void Init(KeySink sink)
{
    g_state.sink = sink;
    // Without pads the game still plays from the keyboard.
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void KeyboardKey(SDL_Scancode scancode, int vk, bool down)
{
    if (static_cast<int>(scancode) < 0 || scancode >= SDL_NUM_SCANCODES) return;
    const auto sc = static_cast<size_t>(scancode);
    // A release without a press (a key held when the window opened) frees nothing a pad holds.
    if (g_state.keyboard[sc] == down) return;
    g_state.keyboard[sc] = down;
    Hold(vk, down);
}

bool AnyOpen()
{
    return std::any_of(g_state.pads.begin(), g_state.pads.end(), [](const Pad& p) { return p.id != kNoPad; });
}

bool Translate(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED:
        Added(e.cdevice.which);
        return true;
    case SDL_CONTROLLERDEVICEREMOVED:
        Removed(e.cdevice.which);
        return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        if (Pad* p = Find(e.cbutton.which)) Button(*p, e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN);
        return true;
    case SDL_CONTROLLERAXISMOTION:
        if (Pad* p = Find(e.caxis.which)) {
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) Stick(*p, kStickLeft, kStickRight, e.caxis.value);
            // Stick up is negative.
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) Stick(*p, kStickUp, kStickDown, e.caxis.value);
        }
        return true;
    default:
        return false;
    }
}

}  // namespace plat::backend::pad
