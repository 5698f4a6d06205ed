// What the desktop the window lands on is like, where SDL does not say.
#pragma once

namespace plat::sdl {

// Whether a window manager runs that would carry out a full-screen request. Without one (a bare
// X server, a kiosk), SDL waits in vain for the answer to each such request, and a borderless
// window over the whole desktop is what full screen would look like anyway.
bool HasWindowManager();

}  // namespace plat::sdl
