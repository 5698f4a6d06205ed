// Gamepads through SDL's game-controller interface, seen by the game as the keys it knows. The
// keyboard and every pad are holders of virtual keys: a key is down while anyone holds it.
#pragma once

#include "core/input/keys.h"
#include "core/input/pads.h"

#include <SDL.h>

namespace plat::backend::pad {

void Init(pads::KeySink sink);  // once SDL's video is up; pads plugged in already are announced as events
// A key pressed, repeated or let go; what Alt+Enter asks is the answer.
keys::AltEnter::Action KeyboardKey(SDL_Scancode scancode, int vk, bool down, bool altHeld, bool repeat);
void PlayerLeft();  // the window lost the player: everything held is let go
bool Translate(const SDL_Event& e);  // controller events; false for any other
bool AnyOpen();                      // a pad is plugged in and in use

}  // namespace plat::backend::pad
