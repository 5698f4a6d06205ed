// The SDL backend's sound output (audio.cpp): opened on a thread of its own at the first sound,
// mixed in SDL's audio callback.
#pragma once

namespace plat::sdl {

// Before SDL_Quit: waits for the opening, if it is still under way, and closes the device. False
// when the sound server did not answer in time: the device is left open, and SDL's sound must not
// be ended (SDL_Quit would wait on it again).
bool CloseAudio();

}  // namespace plat::sdl
