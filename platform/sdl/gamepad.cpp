// Pads through SDL's game-controller interface; which control is which key, and the holding of
// keys by the keyboard and several pads at once, are core's (core/pads.h).
#include "sdl/gamepad.h"

#include "core/input/pads.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>

namespace plat::backend::pad {
namespace {

constexpr size_t kMaxPads = 8;
constexpr SDL_JoystickID kNoPad = -1;

struct Slot {
    SDL_JoystickID id = kNoPad;
    pads::Pad pad;
};

struct State {
    pads::Holders holders;
    std::bitset<SDL_NUM_SCANCODES> keyboard;
    std::array<Slot, kMaxPads> slots{};
};

State g_state;

Slot* Find(SDL_JoystickID id)
{
    for (Slot& s : g_state.slots)
        if (s.id == id) return &s;
    return nullptr;
}

void Added(int deviceIndex)
{
    SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
    if (!c) return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
    // A pad announced twice (at start and again) is opened once; beyond kMaxPads they are not used.
    Slot* slot = Find(id) ? nullptr : Find(kNoPad);
    if (!slot) {
        SDL_GameControllerClose(c);
        return;
    }
    slot->id = id;
    slot->pad.Forget();
}

void Removed(SDL_JoystickID id)
{
    Slot* slot = Find(id);
    if (!slot) return;
    slot->pad.LetGo(g_state.holders);
    slot->id = kNoPad;
    if (SDL_GameController* c = SDL_GameControllerFromInstanceID(id)) SDL_GameControllerClose(c);
}

void Button(pads::Pad& pad, uint8_t button, bool down)
{
    pads::Control c = pads::kControls;
    switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP:    c = pads::kDpadUp; break;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:  c = pads::kDpadDown; break;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:  c = pads::kDpadLeft; break;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: c = pads::kDpadRight; break;
    case SDL_CONTROLLER_BUTTON_A:          c = pads::kButtonA; break;
    case SDL_CONTROLLER_BUTTON_B:          c = pads::kButtonB; break;
    case SDL_CONTROLLER_BUTTON_START:      c = pads::kStart; break;
    case SDL_CONTROLLER_BUTTON_BACK:       c = pads::kBack; break;
    case SDL_CONTROLLER_BUTTON_Y:          c = pads::kButtonY; break;
    default: return;
    }
    pad.Button(c, down, g_state.holders);
}

}  // namespace

void Init(KeySink sink)
{
    g_state.holders.SetSink(sink);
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
    g_state.holders.Hold(vk, down);
}

bool AnyOpen()
{
    return std::any_of(g_state.slots.begin(), g_state.slots.end(), [](const Slot& s) { return s.id != kNoPad; });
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
        if (Slot* s = Find(e.cbutton.which)) Button(s->pad, e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN);
        return true;
    case SDL_CONTROLLERAXISMOTION:
        if (Slot* s = Find(e.caxis.which)) {
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) s->pad.StickX(e.caxis.value, g_state.holders);
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) s->pad.StickY(e.caxis.value, g_state.holders);
        }
        return true;
    default:
        return false;
    }
}

}  // namespace plat::backend::pad
