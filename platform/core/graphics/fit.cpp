#include "core/graphics/fit.h"

#include <algorithm>
#include <cstdint>

namespace plat {

Fit FitPicture(int pictureW, int pictureH, int areaW, int areaH, int wholeFrom)
{
    if (pictureW <= 0 || pictureH <= 0 || areaW <= 0 || areaH <= 0) return {};
    const int whole = std::max(0, std::min(areaW / pictureW, areaH / pictureH));
    if (whole >= std::max(wholeFrom, 1)) return {pictureW * whole, pictureH * whole, whole};
    // The side that runs out first takes the area's whole length; the other, its share of it.
    const int64_t w = areaW, h = areaH;
    Fit f;
    if (w * pictureH <= h * pictureW) {
        f.width = static_cast<int>(w);
        f.height = static_cast<int>(w * pictureH / pictureW);
    } else {
        f.height = static_cast<int>(h);
        f.width = static_cast<int>(h * pictureW / pictureH);
    }
    f.width = std::max(f.width, 1);
    f.height = std::max(f.height, 1);
    return f;
}

}  // namespace plat
