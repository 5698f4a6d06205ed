// What the desktop the window lands on is like, where SDL does not say, and what the player set.
#pragma once

namespace plat::sdl {

// SDL runs on the video driver `name` ("x11", "offscreen", ...).
bool VideoDriverIs(const char* name);
// A driver that shows nothing: SDL's offscreen or dummy one.
bool InvisibleDriver();

// The environment variable `name` is set to `value`, exactly.
bool EnvIs(const char* name, const char* value);

// Whether a window manager runs that would carry out a full-screen request. Without one (a bare
// X server, a kiosk), SDL waits in vain for the answer to each such request, and a borderless
// window over the whole desktop is what full screen would look like anyway.
bool HasWindowManager();

}  // namespace plat::sdl
