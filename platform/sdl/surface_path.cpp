// The picture through the window's own surface: on X11 shared memory, no GL at all. Only the band
// that changed is expanded and sent, scaled by the window's whole step.
#include "sdl/view.h"

#include "core/graphics/fit.h"

#include <algorithm>

namespace plat::sdl {
namespace {

void MapPalette()
{
    View& v = TheView();
    for (size_t i = 0; i < 256; ++i)
        v.mapped[i] = SDL_MapRGB(v.surface->format, v.palette[i].peRed, v.palette[i].peGreen, v.palette[i].peBlue);
    v.mappedValid = true;
}

}  // namespace

bool AcquireSurface()
{
    View& v = TheView();
    v.surface = SDL_GetWindowSurface(v.window);
    if (!v.surface || v.surface->format->BytesPerPixel != 4) {
        v.surface = nullptr;
        return false;
    }
    SDL_FillRect(v.surface, nullptr, SDL_MapRGB(v.surface->format, 0, 0, 0));
    v.barsPending = true;
    v.mappedValid = false;  // mapped again for this surface's format
    const int fw = v.width > 0 ? v.width : backend::kPictureWidth, fh = v.height > 0 ? v.height : backend::kPictureHeight;
    const int sw = v.surface->w, sh = v.surface->h;
    const Fit fit = FitPicture(fw, fh, sw, sh);
    v.scale = fit.scale;
    v.shownW = fit.width;
    v.shownH = fit.height;
    if (v.scale < 1) {
        // Smaller than the frame: all of it still shows, shrunk, in its own shape.
        v.columns.resize(static_cast<size_t>(v.shownW));
        for (int x = 0; x < v.shownW; ++x) v.columns[static_cast<size_t>(x)] = static_cast<int>(NearestSource(x, fw, v.shownW));
    }
    v.left = (sw - v.shownW) / 2;
    v.top = (sh - v.shownH) / 2;
    return true;
}

// Draws the band of the frame shown into the surface and shows it; the whole window, and whole
// rows, when `whole`.
void DrawSurfaceRows(backend::Rows rows, bool whole)
{
    View& v = TheView();
    if (!v.surface || !v.haveFrame || v.shownW <= 0 || v.shownH <= 0) return;
    int top = rows.top, bottom = rows.bottom;
    int left = std::clamp(rows.left, 0, v.width), right = std::clamp(rows.right, left, v.width);
    whole = whole || v.barsPending;
    if (!v.mappedValid) {
        MapPalette();
        top = 0;
        bottom = v.height;
    }
    if (v.scale < 1) {
        top = 0;
        bottom = v.height;
    }
    if (whole) {
        left = 0;
        right = v.width;
    }
    if (top >= bottom || left >= right) return;
    if (SDL_MUSTLOCK(v.surface) && SDL_LockSurface(v.surface) != 0) return;
    const int pitch = v.surface->pitch / 4;
    const size_t origin = static_cast<size_t>(v.top) * static_cast<size_t>(pitch) + static_cast<size_t>(v.left);
    const size_t total = static_cast<size_t>(pitch) * static_cast<size_t>(v.surface->h);
    std::span<uint32_t> dst(static_cast<uint32_t*>(v.surface->pixels) + origin, total - origin);
    SDL_Rect rect{v.left + left * v.scale, v.top + top * v.scale, (right - left) * v.scale, (bottom - top) * v.scale};
    if (v.scale >= 1) {
        const auto from = static_cast<size_t>(left), to = static_cast<size_t>(left) * static_cast<size_t>(v.scale);
        ExpandScaled(v.frame.subspan(from), v.framePitch, right - left, top, bottom, v.mapped, v.scale, dst.subspan(to),
                     pitch);
    } else {
        for (int y = 0; y < v.shownH; ++y) {
            const uint8_t* in =
                v.frame.data() + static_cast<size_t>(NearestSource(y, v.height, v.shownH)) * static_cast<size_t>(v.framePitch);
            uint32_t* out = dst.data() + static_cast<size_t>(y) * static_cast<size_t>(pitch);
            for (int x = 0; x < v.shownW; ++x) out[x] = v.mapped[in[v.columns[static_cast<size_t>(x)]]];
        }
        rect = {v.left, v.top, v.shownW, v.shownH};
    }
    if (SDL_MUSTLOCK(v.surface)) SDL_UnlockSurface(v.surface);
    v.barsPending = false;
    if (whole)
        SDL_UpdateWindowSurface(v.window);
    else
        SDL_UpdateWindowSurfaceRects(v.window, &rect, 1);
}

}  // namespace plat::sdl
