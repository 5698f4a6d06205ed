// Gamepads through SDL's game-controller interface, seen by the game as the keys it knows. The
// keyboard and every pad are holders of virtual keys: a key is down while anyone holds it.
#pragma once

#include "core/input/keys.h"
#include "core/input/pads.h"
#include "sdl/pad_watch.h"

#include <SDL.h>

namespace plat::backend::pad {

// Once SDL's video is up. SDL's pads are started now if a pad may be there (or the program has
// started SDL's joysticks itself), else when one comes in `places`; either way the pads there
// already are announced as events.
void Init(pads::KeySink sink, const sdl::InputPlaces& places = {});
// Whether a pad came: WatchReady when a poll of the caller's found WatchDescriptor (-1 while
// nothing is watched) ready; where nothing polls it, Look as SDL is asked for events, which reads
// it four times a second at the most.
int WatchDescriptor();
void WatchReady();
void Look();
// A key pressed, repeated or let go; what Alt+Enter asks is the answer.
keys::AltEnter::Action KeyboardKey(SDL_Scancode scancode, int vk, bool down, bool altHeld, bool repeat);
void PlayerLeft();  // the window lost the player: everything held is let go
bool Translate(const SDL_Event& e);  // controller events; false for any other
bool AnyOpen();                      // a pad is plugged in and in use

}  // namespace plat::backend::pad
