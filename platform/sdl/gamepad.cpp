// Pads through SDL's game-controller interface; which control is which key, and the holding of
// keys by the keyboard and several pads at once, are core's (core/input/holding.h).
#include "sdl/gamepad.h"

#include "core/input/holding.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

namespace plat::backend::pad {
namespace {

constexpr size_t kMaxPads = input::Keys::kPads;
constexpr SDL_JoystickID kNoPad = -1;
static_assert(SDL_NUM_SCANCODES <= input::Holder::kPlaces);

struct State {
    input::Keys keys;
    std::array<SDL_JoystickID, kMaxPads> slots = [] {
        std::array<SDL_JoystickID, kMaxPads> s{};
        s.fill(kNoPad);
        return s;
    }();
    sdl::PadWatch watch;  // while SDL's pads wait for a pad
    Uint64 lastLook = 0;
};

State g_state;

// The slot of pad `id`, or of no pad for kNoPad; kMaxPads when there is none.
size_t Find(SDL_JoystickID id)
{
    for (size_t i = 0; i < kMaxPads; ++i)
        if (g_state.slots[i] == id) return i;
    return kMaxPads;
}

pads::Pad* PadOf(SDL_JoystickID id)
{
    const size_t i = Find(id);
    return i < kMaxPads ? &g_state.keys.Pad(i) : nullptr;
}

void Added(int deviceIndex)
{
    SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
    if (!c) return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
    // A pad announced twice (at start and again) is opened once; beyond kMaxPads they are not used.
    const size_t slot = Find(id) < kMaxPads ? kMaxPads : Find(kNoPad);
    if (slot >= kMaxPads) {
        SDL_GameControllerClose(c);
        return;
    }
    g_state.slots[slot] = id;
    g_state.keys.Pad(slot).Forget();
}

void Removed(SDL_JoystickID id)
{
    const size_t slot = Find(id);
    if (slot >= kMaxPads) return;
    g_state.keys.Pad(slot).LetGo(g_state.keys.Holders());
    g_state.slots[slot] = kNoPad;
    if (SDL_GameController* c = SDL_GameControllerFromInstanceID(id)) SDL_GameControllerClose(c);
}

void StartPads()
{
    g_state.watch.Stop();
    // Without pads the game still plays from the keyboard.
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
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
    pad.Button(c, down, g_state.keys.Holders());
}

}  // namespace

void Init(pads::KeySink sink, const sdl::InputPlaces& places)
{
    g_state.keys.SetSink(sink);
    g_state.watch.Stop();
    // Watched before looking, so that a pad plugged in between is not missed. SDL's joysticks
    // started by the program, or a device named to SDL, are used as they always were.
    if (SDL_WasInit(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0 || std::getenv("SDL_JOYSTICK_DEVICE") ||
        !g_state.watch.Start(places) || sdl::PadMayBeThere(places))
        StartPads();
}

int WatchDescriptor()
{
    return g_state.watch.Descriptor();
}

void WatchReady()
{
    if (g_state.watch.PadCame()) StartPads();
}

void Look()
{
    if (!g_state.watch.Watching()) return;
    const Uint64 now = SDL_GetTicks64();
    if (now - g_state.lastLook < 250) return;
    g_state.lastLook = now;
    WatchReady();
}

keys::AltEnter::Action KeyboardKey(SDL_Scancode scancode, int vk, bool down, bool altHeld, bool repeat)
{
    return g_state.keys.Keyboard(static_cast<int>(scancode), vk, down, altHeld, repeat);
}

void PlayerLeft()
{
    g_state.keys.PlayerLeft();
}

bool AnyOpen()
{
    return std::any_of(g_state.slots.begin(), g_state.slots.end(), [](SDL_JoystickID id) { return id != kNoPad; });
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
        if (pads::Pad* pad = PadOf(e.cbutton.which)) Button(*pad, e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN);
        return true;
    case SDL_CONTROLLERAXISMOTION:
        if (pads::Pad* pad = PadOf(e.caxis.which)) {
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) pad->StickX(e.caxis.value, g_state.keys.Holders());
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) pad->StickY(e.caxis.value, g_state.keys.Holders());
        }
        return true;
    default:
        return false;
    }
}

}  // namespace plat::backend::pad
