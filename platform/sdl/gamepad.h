// Gamepads through SDL's game-controller interface, seen by the game as the keys it knows. The
// keyboard and every pad are holders of virtual keys: a key is down while anyone holds it.
#pragma once

#include <SDL.h>

namespace plat::backend::pad {

// Where key changes go: down on a key's first holder, up on its last.
using KeySink = void (*)(int vk, bool down);

void Init(KeySink sink);  // once SDL's video is up; pads plugged in already are announced as events
void KeyboardKey(SDL_Scancode scancode, int vk, bool down);  // a key press or release, not a repeat
bool Translate(const SDL_Event& e);  // controller events; false for any other
bool AnyOpen();                      // a pad is plugged in and in use

}  // namespace plat::backend::pad
