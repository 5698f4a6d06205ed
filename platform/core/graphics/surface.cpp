// DirectDraw surfaces: descriptions, the flipping chain, locks, device contexts, losing and
// restoring, and what is attached to them. Blt is in blit.cpp.
#include <ddraw.h>

#include "core/backend.h"
#include "core/graphics/colour_match.h"
#include "core/graphics/damage.h"
#include "core/graphics/ddraw_objects.h"
#include "core/graphics/gdi.h"

#include <cstring>
#include <utility>

namespace plat::ddraw {

void Surface::Rewritten(int top, int bottom)
{
    top = std::max(top, 0);
    bottom = std::min(bottom, height_);
    // The surface this one flips with holds the frame shown last, or the one before: where a row
    // came out as it is there, it takes that row's tag and counts as unchanged.
    Surface* partner = kind_ == Kind::Primary ? back_ : kind_ == Kind::BackBuffer ? owner_.Primary() : nullptr;
    if (partner && (partner->width_ != width_ || partner->height_ != height_ || partner->bits_ != bits_ ||
                    partner->Back() != (kind_ == Kind::Primary ? nullptr : this)))
        partner = nullptr;
    const size_t rowBytes = static_cast<size_t>(width_) * static_cast<size_t>(bits_ / 8);
    for (int y = top; y < bottom; ++y) {
        const size_t at = static_cast<size_t>(y) * static_cast<size_t>(pitch_);
        const size_t i = static_cast<size_t>(y);
        if (partner && std::memcmp(pixels_.data() + at, partner->pixels_.data() + at, rowBytes) == 0)
            tags_[i] = partner->tags_[i];
        else
            tags_[i] = FreshTag();
    }
}

void Surface::CloseDC()
{
    const backend::Rows drawn = plat::CloseSurfaceDC(std::exchange(dc_, nullptr));
    Rewritten(drawn.top, drawn.bottom);
}

HRESULT Surface::QueryInterface(REFIID riid, LPVOID FAR* ppvObj)
{
    void* found = riid == IID_IDirectDrawSurface4 ? static_cast<void*>(static_cast<IDirectDrawSurface4*>(this)) : nullptr;
    return QueryInterfaceOf(name_, found, &refs_, ppvObj);
}

ULONG Surface::Release()
{
    if (refs_ > 1) return --refs_;
    if (kind_ == Kind::BackBuffer) {
        // Owned by the flipping chain: it goes when the primary goes.
        refs_ = 0;
        return 0;
    }
    owner_.DestroySurface(this);
    return 0;
}

void Surface::Detach(bool closeDC)
{
    if (closeDC && dc_) plat::CloseSurfaceDC(dc_);
    dc_ = nullptr;
    if (Palette* p = std::exchange(palette_, nullptr)) p->Release();
    if (Clipper* c = std::exchange(clipper_, nullptr)) c->Release();
    back_ = nullptr;
}

void Surface::FillDesc(DDSURFACEDESC2& desc) const
{
    const DWORD size = desc.dwSize;
    desc = DDSURFACEDESC2{};
    desc.dwSize = size;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    desc.dwWidth = static_cast<DWORD>(width_);
    desc.dwHeight = static_cast<DWORD>(height_);
    desc.lPitch = pitch_;
    DDPIXELFORMAT& pf = desc.ddpfPixelFormat;
    pf.dwSize = sizeof(DDPIXELFORMAT);
    if (bits_ == 8) {
        pf.dwFlags = DDPF_PALETTEINDEXED8 | DDPF_RGB;
        pf.dwRGBBitCount = 8;
    } else {
        pf.dwFlags = DDPF_RGB;
        pf.dwRGBBitCount = 32;
        pf.dwRBitMask = 0x00FF0000;
        pf.dwGBitMask = 0x0000FF00;
        pf.dwBBitMask = 0x000000FF;
    }
    DWORD caps = DDSCAPS_SYSTEMMEMORY;
    switch (kind_) {
    case Kind::Primary:
        caps |= DDSCAPS_PRIMARYSURFACE | DDSCAPS_FRONTBUFFER;
        if (back_) caps |= DDSCAPS_FLIP | DDSCAPS_COMPLEX;
        break;
    case Kind::BackBuffer: caps |= DDSCAPS_BACKBUFFER | DDSCAPS_FLIP | DDSCAPS_COMPLEX; break;
    case Kind::Offscreen: caps |= DDSCAPS_OFFSCREENPLAIN; break;
    }
    desc.ddsCaps.dwCaps = caps;
    if (back_) {
        desc.dwFlags |= DDSD_BACKBUFFERCOUNT;
        desc.dwBackBufferCount = 1;
    }
}

HRESULT Surface::GetSurfaceDesc(LPDDSURFACEDESC2 desc)
{
    if (auto hr = Fault("GetSurfaceDesc", name_)) return *hr;
    if (!desc || desc->dwSize != sizeof(DDSURFACEDESC2)) return DDERR_INVALIDPARAMS;
    FillDesc(*desc);
    return DD_OK;
}

HRESULT Surface::GetAttachedSurface(LPDDSCAPS2 caps, LPDIRECTDRAWSURFACE4 FAR* out)
{
    if (auto hr = Fault("GetAttachedSurface", name_)) {
        if (out) *out = nullptr;
        return *hr;
    }
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (!caps) return DDERR_INVALIDPARAMS;
    if (!(caps->dwCaps & DDSCAPS_BACKBUFFER) || !back_) return DDERR_NOTFOUND;
    back_->AddRef();
    *out = back_;
    return DD_OK;
}

HRESULT Surface::Flip(LPDIRECTDRAWSURFACE4 lpDDSurfaceTargetOverride, DWORD dwFlags)
{
    const HRESULT hr = Swap(lpDDSurfaceTargetOverride, dwFlags);
    // A flip that fails takes the time of one that shows nothing, so that a display failing for
    // good never leaves the game spinning. Busy asks to be tried again at once: that is the caller's.
    if (hr != DD_OK && hr != DDERR_WASSTILLDRAWING && kind_ == Kind::Primary) {
        Settle();
        const Palette256& shown = palette_ ? palette_->Entries() : kDefaultPalette;
        backend::Present(pixels_, pitch_, width_, height_, shown, backend::Rows{});
    }
    return hr;
}

HRESULT Surface::Swap(LPDIRECTDRAWSURFACE4 lpDDSurfaceTargetOverride, DWORD dwFlags)
{
    if (auto hr = Fault("Flip", name_)) return *hr;
    if (kind_ != Kind::Primary || !back_) return DDERR_INVALIDOBJECT;
    if ((lpDDSurfaceTargetOverride && lpDDSurfaceTargetOverride != back_) || (dwFlags & ~DWORD{DDFLIP_WAIT}))
        return DDERR_INVALIDPARAMS;
    if (lost_ || back_->lost_) return DDERR_SURFACELOST;
    if (Busy() || back_->Busy()) return DDERR_SURFACEBUSY;
    // Both buffers' pixels change places: each as its writes say, and read by nobody meanwhile.
    for (Surface* s : {this, back_}) {
        s->Settle();
        SettleReadersOf(*s);
    }
    pixels_.swap(back_->pixels_);
    tags_.swap(back_->tags_);
    std::swap(version_, back_->version_);
    logs_.swap(back_->logs_);
    const Palette256& shown = palette_ ? palette_->Entries() : kDefaultPalette;
    const int rowBytes = width_ * (bits_ / 8);
    backend::Rows changed = TrackedRows({pixels_, pitch_, rowBytes, tags_},
                                        {back_->pixels_, back_->pitch_, rowBytes, back_->tags_}, shown);
    // Bytes to pixels, every pixel touched kept whole.
    if (const int bpp = bits_ / 8; bpp > 1) {
        changed.left /= bpp;
        if (changed.right != backend::Rows::kAllColumns) changed.right = (changed.right + bpp - 1) / bpp;
    }
    backend::Present(pixels_, pitch_, width_, height_, shown, changed);
    return DD_OK;
}

HRESULT Surface::Lock(LPRECT lpDestRect, LPDDSURFACEDESC2 desc, DWORD, HANDLE)
{
    if (auto hr = Fault("Lock", name_)) return *hr;
    if (!desc || desc->dwSize != sizeof(DDSURFACEDESC2)) return DDERR_INVALIDPARAMS;
    if (lost_) return DDERR_SURFACELOST;
    if (Busy()) return DDERR_SURFACEBUSY;
    const Box box = lpDestRect ? ToBox(*lpDestRect) : Box{0, 0, width_, height_};
    if (box.Empty() || !box.Within(width_, height_)) return DDERR_INVALIDRECT;
    TouchPixels();
    FillDesc(*desc);
    desc->dwFlags |= DDSD_LPSURFACE;
    desc->lpSurface = pixels_.data() + box.top * pitch_ + box.left * (bits_ / 8);
    locked_ = true;
    lockTop_ = static_cast<int>(box.top);
    lockBottom_ = static_cast<int>(box.bottom);
    return DD_OK;
}

HRESULT Surface::Unlock(LPRECT)
{
    // Even an Unlock made to fail lets go: a lock kept would leave the surface busy for good.
    const bool wasLocked = std::exchange(locked_, false);
    if (wasLocked) Rewritten(lockTop_, lockBottom_);
    if (auto hr = Fault("Unlock", name_)) return *hr;
    return wasLocked ? DD_OK : DDERR_NOTLOCKED;
}

HRESULT Surface::GetDC(HDC FAR* lphDC)
{
    if (auto hr = Fault("GetDC", name_)) {
        if (lphDC) *lphDC = nullptr;
        return *hr;
    }
    if (!lphDC) return DDERR_INVALIDPARAMS;
    *lphDC = nullptr;
    if (lost_) return DDERR_SURFACELOST;
    if (dc_) return DDERR_DCALREADYCREATED;
    if (locked_) return DDERR_SURFACEBUSY;
    PixelView view;
    view.bits = pixels_.data();
    view.width = width_;
    view.height = height_;
    view.pitch = pitch_;
    view.bitsPerPixel = bits_;
    dc_ = plat::OpenSurfaceDC(view, this);
    if (!dc_) return DDERR_GENERIC;
    *lphDC = dc_;
    return DD_OK;
}

HRESULT Surface::ReleaseDC(HDC hDC)
{
    // Even a release made to fail lets go of the caller's DC, or the surface would stay busy for good.
    const bool released = dc_ && hDC == dc_;
    if (released) CloseDC();
    if (auto hr = Fault("ReleaseDC", name_)) return *hr;
    if (released) return DD_OK;
    return dc_ ? DDERR_INVALIDPARAMS : DDERR_NODC;
}

HRESULT Surface::Restore()
{
    if (auto hr = Fault("Restore", name_)) return *hr;
    Surface* chained = kind_ == Kind::Primary ? back_ : nullptr;
    // A DC or lock left over from a failed release would keep the surface busy after restoring.
    for (Surface* s : {this, chained}) {
        if (!s) continue;
        if (s->dc_) s->CloseDC();
        if (std::exchange(s->locked_, false)) s->Rewritten(s->lockTop_, s->lockBottom_);
    }
    const bool anyLost = lost_ || (chained && chained->lost_);
    if (!anyLost) return DD_OK;
    if (owner_.Exclusive() && !AppActive()) return DDERR_WRONGMODE;
    // The memory came back, its content did not.
    ForgetPresented();
    for (Surface* s : {this, chained}) {
        if (s && s->lost_) {
            s->TouchPixels();
            s->Clear();
            s->lost_ = false;
        }
    }
    return DD_OK;
}

HRESULT Surface::SetClipper(LPDIRECTDRAWCLIPPER lpDDClipper)
{
    if (auto hr = Fault("SetClipper", name_)) return *hr;
    auto* clipper = static_cast<Clipper*>(lpDDClipper);
    if (clipper) clipper->AddRef();
    if (Clipper* old = std::exchange(clipper_, clipper)) old->Release();
    return DD_OK;
}

HRESULT Surface::SetColorKey(DWORD dwFlags, LPDDCOLORKEY lpDDColorKey)
{
    if (auto hr = Fault("SetColorKey", name_)) return *hr;
    if (dwFlags != DDCKEY_SRCBLT) return DDERR_INVALIDPARAMS;
    // Taken and not kept: no blit of the game asks for a colour key (there is no DDBLT_KEYSRC).
    (void)lpDDColorKey;
    return DD_OK;
}

HRESULT Surface::SetPalette(LPDIRECTDRAWPALETTE lpDDPalette)
{
    if (auto hr = Fault("SetPalette", name_)) return *hr;
    if (bits_ != 8) return DDERR_UNSUPPORTED;
    auto* palette = static_cast<Palette*>(lpDDPalette);
    if (palette) palette->AddRef();
    if (Palette* old = std::exchange(palette_, palette)) old->Release();
    if (kind_ == Kind::Primary) plat::SetDisplayPalette(palette_ ? palette_->Entries() : kDefaultPalette);
    return DD_OK;
}

}  // namespace plat::ddraw
