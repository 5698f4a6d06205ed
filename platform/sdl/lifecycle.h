// How the SDL backend meets the end of the program: signals that ask it to close, and a display
// that goes away under it.
#pragma once

namespace plat::sdl {

// Before SDL starts: a hang-up of the terminal asks the game to close, as SIGINT and SIGTERM do.
void WatchSignals();

// Once SDL has a display: losing it ends the program at once, with one line and a failure code.
void WatchDisplay();

// What losing the display calls before the program ends (Launch::endSession).
void EndSessionWith(void (*endSession)());

// True once for each hang-up that SDL could not be handed as a quit of its own.
bool TakeHangup();

// True once after SIGINT or SIGTERM came: SDL's events are to be pumped at once.
bool TakeQuitSignal();

// Before SDL_Quit: SDL gives its signal handlers back, so a hang-up no longer goes through it.
void StopWatchingSignals();

}  // namespace plat::sdl
