// A pad of SDL's own making for tests: plugged in when made, unplugged when it goes. SDL's
// joysticks must be started first.
#pragma once

#include <SDL.h>

class VirtualPad {
public:
    VirtualPad()
    {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "plomek test pad";
        m_index = SDL_JoystickAttachVirtualEx(&desc);
        if (m_index >= 0) m_joystick = SDL_JoystickOpen(m_index);
    }
    ~VirtualPad() { Unplug(); }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    bool Plugged() const { return m_joystick != nullptr; }
    void Button(SDL_GameControllerButton b, bool down) { SDL_JoystickSetVirtualButton(m_joystick, b, down); }
    void Axis(SDL_GameControllerAxis a, int value) { SDL_JoystickSetVirtualAxis(m_joystick, a, static_cast<Sint16>(value)); }
    void Unplug()
    {
        if (!m_joystick) return;
        const SDL_JoystickID id = SDL_JoystickInstanceID(m_joystick);
        SDL_JoystickClose(m_joystick);
        m_joystick = nullptr;
        // Device indices move as pads come and go; find ours again by its id.
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    }

private:
    int m_index = -1;
    SDL_Joystick* m_joystick = nullptr;
};
