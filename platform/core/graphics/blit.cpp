// Surface::Blt: a rectangle copied between surfaces of one depth, stretched by nearest pixel,
// clipped to the window when the destination has a clipper.
#include <ddraw.h>

#include "core/graphics/ddraw_objects.h"
#include "core/graphics/pixels.h"

#include <array>
#include <cstring>

namespace plat::ddraw {

// Copies src's srcBox onto dst's dstBox, nearest neighbour when the sizes differ, writing only
// inside clip (which lies within dst). Both boxes are already checked against their surfaces.
HRESULT CopyRect(Surface& dst, const Box& dstBox, const Box& clip, const Surface& src, const Box& srcBox)
{
    const int bpp = dst.bits_ / 8;
    const int64_t dw = dstBox.Width(), dh = dstBox.Height();
    const int64_t sw = srcBox.Width(), sh = srcBox.Height();
    const int64_t rows = clip.Height();
    const int64_t cols = clip.Width();
    const uint8_t* sbase = src.pixels_.data();
    uint8_t* dbase = dst.pixels_.data();

    if (dw == sw && dh == sh) {
        const int64_t sx = srcBox.left + (clip.left - dstBox.left);
        const int64_t sy = srcBox.top + (clip.top - dstBox.top);
        const size_t rowBytes = static_cast<size_t>(cols * bpp);
        const bool same = &dst == &src;
        // Within one surface, rows go bottom-up when the copy moves down, so none is read after it was written.
        const bool upward = same && clip.top > sy;
        // Whole rows copied as they are keep their tags, and a row that holds what it is given
        // already (one tag, the same bytes) is left as it is: the game copies its whole cached
        // board every frame, of which most rows are what the buffer holds. A part written over a
        // row mixes in where.
        const bool coversRow = clip.left == 0 && cols == dst.width_;
        const bool wholeRows = coversRow && sx == 0 && src.width_ == dst.width_;
        const std::array<int64_t, 4> how{1, clip.left, cols, sx};
        for (int64_t i = 0; i < rows; ++i) {
            const int64_t r = upward ? rows - 1 - i : i;
            RowTag& t = dst.tags_[static_cast<size_t>(clip.top + r)];
            const RowTag from = src.tags_[static_cast<size_t>(sy + r)];
            if (wholeRows && t == from) continue;
            std::memmove(dbase + (clip.top + r) * dst.pitch_ + clip.left * bpp,
                         sbase + (sy + r) * src.pitch_ + sx * bpp, rowBytes);
            t = wholeRows ? from : DerivedTag(coversRow ? 0 : t, from, how);
        }
        return DD_OK;
    }

    // Destination pixel X takes source pixel left + NearestSource(X - dstLeft, sw, dw).
    const int64_t x0 = clip.left - dstBox.left;
    const bool wholeRow = clip.left == 0 && cols == dst.width_;
    const std::array<int64_t, 7> how{2, clip.left, cols, srcBox.left, x0, sw, dw};
    for (int64_t y = clip.top; y < clip.bottom; ++y) {
        const int64_t sy = srcBox.top + NearestSource(y - dstBox.top, sh, dh);
        RowTag& t = dst.tags_[static_cast<size_t>(y)];
        t = DerivedTag(wholeRow ? 0 : t, src.tags_[static_cast<size_t>(sy)], how);
        const uint8_t* srow = sbase + sy * src.pitch_ + srcBox.left * bpp;
        uint8_t* drow = dbase + y * dst.pitch_ + clip.left * bpp;
        NearestSteps column(x0, sw, dw);
        if (bpp == 1) {
            for (int64_t x = 0; x < cols; ++x, column.Next()) drow[x] = srow[column.Source()];
        } else {
            for (int64_t x = 0; x < cols; ++x, column.Next()) std::memcpy(drow + x * 4, srow + column.Source() * 4, 4);
        }
    }
    return DD_OK;
}

HRESULT Surface::Blt(LPRECT lpDestRect, LPDIRECTDRAWSURFACE4 lpDDSrcSurface, LPRECT lpSrcRect, DWORD dwFlags,
                     LPDDBLTFX lpDDBltFx)
{
    if (auto hr = Fault("Blt", name_)) return *hr;
    if ((dwFlags & ~DWORD{DDBLT_WAIT}) || !lpDDSrcSurface) return DDERR_INVALIDPARAMS;
    if (lpDDBltFx && lpDDBltFx->dwSize != sizeof(DDBLTFX)) return DDERR_INVALIDPARAMS;
    // Ours is the only implementation of the interface.
    Surface& src = *static_cast<Surface*>(lpDDSrcSurface);
    if (lost_ || src.lost_) return DDERR_SURFACELOST;
    if (Busy() || src.Busy()) return DDERR_SURFACEBUSY;
    if (bits_ != src.bits_) return DDERR_UNSUPPORTED;

    const Box whole{0, 0, width_, height_};
    const Box srcBox = lpSrcRect ? ToBox(*lpSrcRect) : Box{0, 0, src.width_, src.height_};
    const Box dstBox = lpDestRect ? ToBox(*lpDestRect) : whole;
    if (srcBox.Empty() || !srcBox.Within(src.width_, src.height_) || dstBox.Empty()) return DDERR_INVALIDRECT;

    Box clip = whole;
    if (clipper_) {
        Box window;
        if (clipper_->WindowBox(window)) clip = Intersect(clip, window);
    } else if (!dstBox.Within(width_, height_)) {
        return DDERR_INVALIDRECT;
    }
    clip = Intersect(clip, dstBox);
    if (clip.Empty()) return DD_OK;  // clipped away entirely
    Write w;
    w.dst = dstBox;
    w.clip = clip;
    w.src = srcBox;
    w.from = &src;
    Take(w);
    return DD_OK;
}

}  // namespace plat::ddraw
