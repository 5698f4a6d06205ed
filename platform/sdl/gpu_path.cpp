// The picture through SDL's renderer: the frame in a texture, scaled by the renderer to the window.
#include "sdl/view.h"

#include "core/graphics/fit.h"

namespace plat::sdl {

void UpdateScaling()
{
    View& v = TheView();
    if (!v.renderer) return;
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(v.renderer, &w, &h);
    // Until a texture exists its size is 0, so the default picture size is fitted instead.
    const int lw = v.textureW ? v.textureW : backend::kPictureWidth, lh = v.textureH ? v.textureH : backend::kPictureHeight;
    const Fit fit = FitPicture(lw, lh, w, h);
    // Halving the leftover space centres the picture: output 1000 wide with a fit of 800 gives x =
    // 100.
    v.gpuShown = {(w - fit.width) / 2, (h - fit.height) / 2, fit.width, fit.height};
}

bool MakeTexture(int width, int height, std::string& whyNot)
{
    View& v = TheView();
    if (v.texture && width == v.textureW && height == v.textureH) return true;
    if (v.texture) SDL_DestroyTexture(v.texture);
    v.texture = SDL_CreateTexture(v.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!v.texture) {
        whyNot = std::string("SDL cannot make the screen texture: ") + SDL_GetError();
        // Zero sizes send UpdateScaling back to the default picture size.
        v.textureW = v.textureH = 0;
        return false;
    }
    v.textureW = width;
    v.textureH = height;
    // The fit depends on the texture's size, so it is worked out again after each change.
    UpdateScaling();
    return true;
}

void RenderTexture()
{
    View& v = TheView();
    // Clearing also paints the margins that gpuShown leaves uncovered.
    SDL_RenderClear(v.renderer);
    SDL_RenderCopy(v.renderer, v.texture, nullptr, &v.gpuShown);
    SDL_RenderPresent(v.renderer);
}

void UploadRows(int top, int bottom)
{
    View& v = TheView();
    // Rows run from top up to but not including bottom; an empty range uploads nothing.
    if (top >= bottom) return;
    // The expanded palette is kept between calls, so a change to v.palette shows only once
    // mappedValid is cleared.
    if (!v.mappedValid) {
        v.mapped = ExpandPalette(v.palette);
        v.mappedValid = true;
    }
    const SDL_Rect rect{0, top, v.width, bottom - top};
    void* bits = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(v.texture, &rect, &bits, &pitch) != 0) return;
    // SDL gives the pitch in bytes and pixels take four: 2560 becomes 640.
    const int dstPitch = pitch / 4;
    std::span<uint32_t> dst(static_cast<uint32_t*>(bits), static_cast<size_t>(dstPitch) * static_cast<size_t>(bottom - top));
    const size_t from = static_cast<size_t>(top) * static_cast<size_t>(v.framePitch);
    ExpandPixels(v.frame.subspan(from), v.framePitch, v.width, bottom - top, v.mapped, dst, dstPitch);
    SDL_UnlockTexture(v.texture);
}

}  // namespace plat::sdl
