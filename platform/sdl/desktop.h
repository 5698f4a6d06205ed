// What the desktop the window lands on is like, where SDL does not say.
#pragma once

#include "core/backend.h"

#include <string>

struct SDL_Window;

namespace plat::sdl {

// SDL runs on the video driver `name` ("x11", "offscreen", ...).
bool VideoDriverIs(const char* name);
// A driver that shows nothing: SDL's offscreen or dummy one.
bool InvisibleDriver();

// SDL's video drivers that show something and can find their display, as SDL_VIDEODRIVER lists
// them: never the off-screen ones, and no Wayland without the folder its library looks in (it
// would say so on standard error).
std::string VisibleDrivers(const backend::Desktop& desktop);
// Why no display could be opened, in a player's words.
std::string NoDisplayWords(const backend::Desktop& desktop);

// Whether a window manager runs that would carry out a full-screen request. Without one (a bare
// X server, a kiosk), SDL waits in vain for the answer to each such request, and a borderless
// window over the whole desktop is what full screen would look like anyway.
bool HasWindowManager();

// Before SDL starts. The game takes no text input, yet SDL opens an X input method, which reads
// the locale's compose table (thousands of lines, some 15 ms of start-up and half a megabyte kept):
// it is handed an empty one instead.
void SkipComposeTable();

// Whether the X display of `window` has something for SDL to read: events Xlib has taken in
// already, or bytes waiting on its connection. One poll(), no more; true where the window is not
// on X11, as there only SDL can tell. `also`, unless -1, is polled with it: `alsoReady` says
// whether it has something, and then so does the display.
bool DisplayHasInput(SDL_Window* window, int also, bool& alsoReady);

}  // namespace plat::sdl
