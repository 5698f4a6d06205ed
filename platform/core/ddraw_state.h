// DirectDraw's module state, for the headless backend and the tests: start over, and count what
// is still alive so a test can tell that a Release really freed something.
#pragma once

namespace plat::ddraw {

// Destroys every DirectDraw object and everything it made, without calling the backend or GDI,
// and makes the application active again.
void ResetForTests();

struct LiveObjects {
    int directDraws = 0;
    int surfaces = 0;
    int palettes = 0;
    int clippers = 0;
};
LiveObjects CountLiveObjects();

}  // namespace plat::ddraw
