// What the window side tells DirectDraw: in exclusive mode the surfaces are lost while another
// application owns the display.
#pragma once

namespace plat::ddraw {

void OnAppActivate(bool active);  // inactive: surfaces lost, Restore of the primary fails; active: restorable
void LoseSurfaces();              // the display was taken away (mode change, another program)

}  // namespace plat::ddraw
