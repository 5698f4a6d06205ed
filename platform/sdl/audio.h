// The SDL backend's sound output (audio.cpp): opened on a thread of its own at the first sound,
// mixed in SDL's audio callback.
#pragma once

namespace plat::sdl {

// Before SDL_Quit: waits for the opening, if it is still under way, and closes the device.
void CloseAudio();

}  // namespace plat::sdl
