// How the picture sits on a screen, in a window or on a page: the one rule for the desktop's window
// size, both of its ways to the screen and the page's canvas.
#pragma once

namespace plat {

struct Fit {
    int width = 0, height = 0;  // the picture as shown, centred in the area with black around it
    int scale = 0;              // the whole step it is shown at; 0 when at a size of its own shape
};

// A picture of `pictureW` x `pictureH` in an area of `areaW` x `areaH`: the largest whole multiple
// that fits; in an area smaller than that, the largest size of the picture's own shape that fits
// (each side the exact scale's, rounded down; at least 1 x 1). Nothing in an empty area. `wholeFrom` 2 takes the
// largest size of its own shape also where only one whole step would fit, so that a page on a
// laptop is filled.
Fit FitPicture(int pictureW, int pictureH, int areaW, int areaH, int wholeFrom = 1);

}  // namespace plat
