// What the rest of the core asks of DirectDraw's module state (ddraw.cpp): the window side tells
// it of activation and of a display taken away, and the test interface starts it over and counts
// what it holds.
#pragma once

#include "core/testing/testing.h"

namespace plat::ddraw {

// In exclusive mode the surfaces are lost while another application owns the display.
void OnAppActivate(bool active);  // inactive: surfaces lost, Restore of the primary fails; active: restorable
void LoseSurfaces();              // the display was taken away (mode change, another program)

// Destroys every DirectDraw object and everything it made, without calling the backend or GDI,
// and makes the application active again.
void ResetForTests();
LiveObjects CountLiveObjects();

}  // namespace plat::ddraw
