// DirectDraw over plain memory: the DirectDraw object, its palettes and clippers, and the module
// state. Every surface is a byte array of ours (surface.cpp); lost surfaces are a state we keep,
// so the game's recovery path runs here exactly as it would on a display that was taken away.
#include <ddraw.h>

#include "core/backend.h"
#include "core/graphics/colour_match.h"
#include "core/graphics/damage.h"
#include "core/graphics/ddraw_objects.h"
#include "core/graphics/ddraw_state.h"
#include "core/launch/options.h"
#include "core/testing/testing.h"
#include "core/win32/user.h"

#include <cstdio>
#include <new>

// Implements DirectDrawCreate and the objects it leads to. Each DirectDraw owns the surfaces,
// palettes and clippers made through it, and callers get bare pointers that die with the object's
// last Release. Most calls ask Fault first, so that a test can make them fail before any state
// changes, then check their arguments, then act. A full-screen caller goes in order: exclusive
// level, display mode, then surfaces, since the mode decides the primary's size. The module also
// holds whether the application is active, and marks surfaces lost when it stops being so.
const GUID IID_IDirectDraw = {0x706c6d01, 0x6b00, 0x4444, {0x81, 0x10, 0x70, 0x6c, 0x6f, 0x6d, 0x65, 0x6b}};
const GUID IID_IDirectDraw4 = {0x706c6d04, 0x6b00, 0x4444, {0x81, 0x10, 0x70, 0x6c, 0x6f, 0x6d, 0x65, 0x6b}};
const GUID IID_IDirectDrawSurface4 = {0x706c6d54, 0x6b00, 0x4444, {0x81, 0x10, 0x70, 0x6c, 0x6f, 0x6d, 0x65, 0x6b}};

namespace plat::ddraw {
namespace {

bool g_appActive = true;
// Sole owner of the DirectDraw objects: DirectDrawCreate appends, and the last Release or
// ResetForTests removes.
std::vector<std::unique_ptr<DirectDraw>> g_objects;

}  // namespace

bool AppActive() { return g_appActive; }

// An empty result means carry on. Callers return a filled one at once, and those with an output
// pointer null it first, as a real failure would leave it.
std::optional<HRESULT> Fault(std::string_view operation, std::string_view subject)
{
    if (auto f = plat::InjectedFault(operation, subject)) return static_cast<HRESULT>(*f);
    return std::nullopt;
}

// Shared by the classes here. `refs` is null for those with no interface to hand out, and `found`
// must then be null too, because the count is raised through `refs`. That is also why a null
// `ppvObj` gives DDERR_INVALIDPARAMS for a DirectDraw but E_NOINTERFACE for a palette or clipper.
HRESULT QueryInterfaceOf(std::string_view subject, void* found, ULONG* refs, LPVOID FAR* ppvObj)
{
    if (auto hr = Fault("QueryInterface", subject)) {
        if (ppvObj) *ppvObj = nullptr;
        return *hr;
    }
    if (!ppvObj) return refs ? DDERR_INVALIDPARAMS : E_NOINTERFACE;
    *ppvObj = found;
    if (!found) return E_NOINTERFACE;
    ++*refs;
    return DD_OK;
}

// ---- DirectDraw ----

HRESULT DirectDraw::QueryInterface(REFIID riid, LPVOID FAR* ppvObj)
{
    // Each interface is cast to its own type before void*, since the bases may lie at different
    // addresses and void* can no longer be adjusted.
    void* found = riid == IID_IDirectDraw4 ? static_cast<void*>(static_cast<IDirectDraw4*>(this))
                  : riid == IID_IDirectDraw ? static_cast<void*>(static_cast<IDirectDraw*>(this))
                                            : nullptr;
    return QueryInterfaceOf({}, found, &refs_, ppvObj);
}

ULONG DirectDraw::Release()
{
    if (refs_ > 1) return --refs_;
    // The last reference: everything made here goes with it, as the game never lets go of its
    // back buffer or its clipper. The display mode goes back too, as leaving exclusive mode does.
    if (modeSet_) backend::RestoreMode();
    // All are detached before any is destroyed. Destroying one can still run code on another: a
    // surface that goes first settles those waiting to copy from it.
    for (auto& s : surfaces_) s->Detach(true);
    surfaces_.clear();
    palettes_.clear();
    clippers_.clear();
    // Destroys this very object, so no member may be touched afterwards. The predicate compares
    // addresses only.
    std::erase_if(g_objects, [this](const std::unique_ptr<DirectDraw>& e) { return e.get() == this; });
    return 0;
}

// Flags must match one of the two combinations exactly: DDSCL_EXCLUSIVE without DDSCL_FULLSCREEN
// is refused. The level decides whether SetDisplayMode is allowed and whether deactivation loses
// this object's surfaces. Going back to normal leaves a set mode in place until RestoreDisplayMode
// or the last Release.
HRESULT DirectDraw::SetCooperativeLevel(HWND hWnd, DWORD dwFlags)
{
    if (auto hr = Fault("SetCooperativeLevel")) return *hr;
    if (dwFlags == (DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN)) {
        if (!IsLiveWindow(hWnd)) return DDERR_INVALIDPARAMS;
        exclusive_ = true;
        return DD_OK;
    }
    if (dwFlags == DDSCL_NORMAL) {
        exclusive_ = false;
        return DD_OK;
    }
    return DDERR_INVALIDPARAMS;
}

HRESULT DirectDraw::SetDisplayMode(DWORD dwWidth, DWORD dwHeight, DWORD dwBPP, DWORD dwRefreshRate, DWORD dwFlags)
{
    if (auto hr = Fault("SetDisplayMode")) return *hr;
    if (!exclusive_) return DDERR_NOEXCLUSIVEMODE;
    if (dwWidth != kModeWidth || dwHeight != kModeHeight || dwBPP != kModeBits || dwRefreshRate != 0 || dwFlags != 0)
        return DDERR_INVALIDMODE;
    std::string whyNot;
    // modeSet_ changes only once the backend has agreed, so after a failure an object with no mode
    // set still reports the desktop's size and format.
    if (!backend::SetMode(kModeWidth, kModeHeight, whyNot)) {
        TellWhyNot("the display cannot be set up: " + whyNot);
        return DDERR_GENERIC;
    }
    modeSet_ = true;
    // The display starts from nothing known, so the next frame must go out whole rather than as
    // the rows that changed.
    ForgetPresented();
    return DD_OK;
}

HRESULT DirectDraw::GetDisplayMode(LPDDSURFACEDESC2 desc)
{
    if (auto hr = Fault("GetDisplayMode")) return *hr;
    // The caller's dwSize is the only sign of which structure it passed. It is checked before the
    // structure is cleared, and put back after.
    if (!desc || desc->dwSize != sizeof(DDSURFACEDESC2)) return DDERR_INVALIDPARAMS;
    int w = 0, h = 0;
    DisplaySize(w, h);
    *desc = DDSURFACEDESC2{};
    desc->dwSize = sizeof(DDSURFACEDESC2);
    desc->dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    desc->dwWidth = static_cast<DWORD>(w);
    desc->dwHeight = static_cast<DWORD>(h);
    DDPIXELFORMAT& pf = desc->ddpfPixelFormat;
    pf.dwSize = sizeof(DDPIXELFORMAT);
    // With the mode set a pixel is one byte, so the pitch equals the width. On the desktop it is
    // four bytes: a width of 1920 gives a pitch of 7680.
    if (modeSet_) {
        desc->lPitch = w;
        pf.dwFlags = DDPF_PALETTEINDEXED8 | DDPF_RGB;
        pf.dwRGBBitCount = 8;
    } else {
        desc->lPitch = w * 4;
        pf.dwFlags = DDPF_RGB;
        pf.dwRGBBitCount = 32;
        pf.dwRBitMask = 0x00FF0000;
        pf.dwGBitMask = 0x0000FF00;
        pf.dwBBitMask = 0x000000FF;
    }
    // Only where the backend knows the display's pace.
    if (const int hz = backend::RefreshRate(); hz > 0) {
        desc->dwFlags |= DDSD_REFRESHRATE;
        desc->dwRefreshRate = static_cast<DWORD>(hz);
    }
    return DD_OK;
}

HRESULT DirectDraw::RestoreDisplayMode()
{
    if (auto hr = Fault("RestoreDisplayMode")) return *hr;
    if (modeSet_) {
        backend::RestoreMode();
        modeSet_ = false;
        ForgetPresented();
    }
    return DD_OK;
}

// Starts from the game's mode and replaces it only when no mode is set and the backend gives both
// sides between 1 and kMaxSide. A backend that leaves the zeros alone therefore yields the mode's
// size.
void DirectDraw::DisplaySize(int& width, int& height) const
{
    width = kModeWidth;
    height = kModeHeight;
    if (modeSet_) return;
    int w = 0, h = 0;
    backend::ScreenSize(LaunchDesktop(), w, h);
    if (w > 0 && h > 0 && static_cast<DWORD>(w) <= kMaxSide && static_cast<DWORD>(h) <= kMaxSide) {
        width = w;
        height = h;
    }
}

HRESULT DirectDraw::CreateSurface(LPDDSURFACEDESC2 desc, LPDIRECTDRAWSURFACE4 FAR* out, IUnknown FAR* pUnkOuter)
{
    const bool wantsPrimary =
        desc && (desc->dwFlags & DDSD_CAPS) && (desc->ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE);
    // The name is needed before the checks, as Fault selects by it. The counter goes up only on
    // success, so after two offscreen surfaces a failed third leaves "offscreen3" for the next
    // try.
    std::string name = wantsPrimary ? std::string("primary") : "offscreen" + std::to_string(offscreenMade_ + 1);
    if (auto hr = Fault("CreateSurface", name)) {
        if (out) *out = nullptr;
        return *hr;
    }
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (!desc || desc->dwSize != sizeof(DDSURFACEDESC2) || pUnkOuter) return DDERR_INVALIDPARAMS;

    // A description without DDSD_CAPS is taken as a plain offscreen surface.
    const DWORD caps = (desc->dwFlags & DDSD_CAPS) ? desc->ddsCaps.dwCaps : DDSCAPS_OFFSCREENPLAIN;
    try {
        if (wantsPrimary) {
            constexpr DWORD kAllowed = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX |
                                       DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY;
            if (caps & ~kAllowed) return DDERR_INVALIDCAPS;
            if (primary_) return DDERR_INVALIDCAPS;  // one primary per DirectDraw object
            if (desc->dwFlags & (DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_LPSURFACE)) return DDERR_INVALIDPARAMS;
            const bool flipping = (caps & DDSCAPS_FLIP) != 0;
            // FLIP and COMPLEX come together or not at all, and a back buffer count is given
            // exactly when flipping. FLIP alone compares true with false and is refused.
            if (flipping != ((caps & DDSCAPS_COMPLEX) != 0)) return DDERR_INVALIDCAPS;
            const bool counted = (desc->dwFlags & DDSD_BACKBUFFERCOUNT) != 0;
            if (flipping != counted) return DDERR_INVALIDPARAMS;
            if (flipping && desc->dwBackBufferCount != 1) return DDERR_INVALIDPARAMS;

            int w = 0, h = 0;
            DisplaySize(w, h);
            auto front = std::make_unique<Surface>(*this, Kind::Primary, std::move(name), w, h, kModeBits);
            std::unique_ptr<Surface> back;
            if (flipping) back = std::make_unique<Surface>(*this, Kind::BackBuffer, "backbuffer", w, h, kModeBits);
            // Room is made before primary_ is set, so the push_backs below cannot throw and leave
            // primary_ pointing at a freed surface.
            surfaces_.reserve(surfaces_.size() + 2);
            primary_ = front.get();
            if (back) {
                primary_->AttachBack(back.get());
                surfaces_.push_back(std::move(back));
            }
            surfaces_.push_back(std::move(front));
            *out = primary_;
            return DD_OK;
        }

        constexpr DWORD kAllowed = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY;
        if (caps & ~kAllowed) return DDERR_INVALIDCAPS;
        // Comparing with the full mask demands both sides; width alone fails.
        if ((desc->dwFlags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT)) return DDERR_INVALIDPARAMS;
        if (desc->dwFlags & (DDSD_BACKBUFFERCOUNT | DDSD_PITCH | DDSD_LPSURFACE)) return DDERR_INVALIDPARAMS;
        if (desc->dwWidth == 0 || desc->dwHeight == 0 || desc->dwWidth > kMaxSide || desc->dwHeight > kMaxSide)
            return DDERR_INVALIDPARAMS;
        // Without a pixel format the surface has the mode's depth. With one, only 32-bit RGB and
        // 8-bit palette-indexed pass.
        int bits = kModeBits;
        if (desc->dwFlags & DDSD_PIXELFORMAT) {
            const DDPIXELFORMAT& pf = desc->ddpfPixelFormat;
            if (pf.dwSize != sizeof(DDPIXELFORMAT)) return DDERR_INVALIDPARAMS;
            if ((pf.dwFlags & DDPF_RGB) && !(pf.dwFlags & DDPF_PALETTEINDEXED8) && pf.dwRGBBitCount == 32)
                bits = 32;
            else if ((pf.dwFlags & DDPF_PALETTEINDEXED8) && pf.dwRGBBitCount == 8)
                bits = 8;
            else
                return DDERR_INVALIDPARAMS;
        }
        // Reserved first, so that nothing can throw once the caller's pointer is set. On
        // DDERR_OUTOFMEMORY it is still null.
        surfaces_.reserve(surfaces_.size() + 1);
        auto s = std::make_unique<Surface>(*this, Kind::Offscreen, std::move(name), static_cast<int>(desc->dwWidth),
                                           static_cast<int>(desc->dwHeight), bits);
        *out = s.get();
        surfaces_.push_back(std::move(s));
        ++offscreenMade_;
        return DD_OK;
    } catch (const std::bad_alloc&) {
        return DDERR_OUTOFMEMORY;
    }
}

HRESULT DirectDraw::CreatePalette(DWORD dwFlags, LPPALETTEENTRY entries, LPDIRECTDRAWPALETTE FAR* out,
                                  IUnknown FAR* pUnkOuter)
{
    if (auto hr = Fault("CreatePalette")) {
        if (out) *out = nullptr;
        return *hr;
    }
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    // DDPCAPS_8BIT is required and DDPCAPS_ALLOW256 accepted without effect here; any other flag
    // is refused.
    if (!(dwFlags & DDPCAPS_8BIT) || (dwFlags & ~(DDPCAPS_8BIT | DDPCAPS_ALLOW256)) || !entries || pUnkOuter)
        return DDERR_INVALIDPARAMS;
    try {
        palettes_.reserve(palettes_.size() + 1);
        auto p = std::make_unique<Palette>(*this, entries);
        *out = p.get();
        palettes_.push_back(std::move(p));
    } catch (const std::bad_alloc&) {
        return DDERR_OUTOFMEMORY;
    }
    return DD_OK;
}

HRESULT DirectDraw::CreateClipper(DWORD dwFlags, LPDIRECTDRAWCLIPPER FAR* out, IUnknown FAR* pUnkOuter)
{
    if (auto hr = Fault("CreateClipper")) {
        if (out) *out = nullptr;
        return *hr;
    }
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (dwFlags != 0 || pUnkOuter) return DDERR_INVALIDPARAMS;
    try {
        clippers_.reserve(clippers_.size() + 1);
        auto c = std::make_unique<Clipper>(*this);
        *out = c.get();
        clippers_.push_back(std::move(c));
    } catch (const std::bad_alloc&) {
        return DDERR_OUTOFMEMORY;
    }
    return DD_OK;
}

void DirectDraw::DestroySurface(Surface* s)
{
    // Looked up before anything is erased, because `s` is freed by the end. Clearing primary_ lets
    // CreateSurface make a new primary.
    Surface* back = s->SurfaceKind() == Kind::Primary ? s->Back() : nullptr;
    if (s == primary_) primary_ = nullptr;
    // The flipping chain goes as one: the back buffer is never released on its own.
    if (back) {
        back->Detach(true);
        Erase(surfaces_, back);
    }
    s->Detach(true);
    Erase(surfaces_, s);
}

// ---- Palette ----

HRESULT Palette::QueryInterface(REFIID, LPVOID FAR* ppvObj)
{
    return QueryInterfaceOf({}, nullptr, nullptr, ppvObj);
}

ULONG Palette::Release()
{
    if (refs_ > 1) return --refs_;
    // The owner frees this palette, so nothing of it may be used afterwards.
    owner_.DestroyPalette(this);
    return 0;
}

HRESULT Palette::GetEntries(DWORD dwFlags, DWORD dwBase, DWORD dwNumEntries, LPPALETTEENTRY lpEntries)
{
    if (auto hr = Fault("GetEntries")) return *hr;
    // Summed in 64 bits, as a base of 0xFFFFFFFF plus 2 would wrap to 1 in 32 bits and pass. With
    // 256 entries, base 250 takes a count of 6 but not 7.
    if (dwFlags != 0 || !lpEntries || uint64_t{dwBase} + dwNumEntries > entries_.size()) return DDERR_INVALIDPARAMS;
    std::copy_n(entries_.begin() + dwBase, dwNumEntries, lpEntries);
    return DD_OK;
}

HRESULT Palette::SetEntries(DWORD dwFlags, DWORD dwStartingEntry, DWORD dwCount, LPPALETTEENTRY lpEntries)
{
    if (auto hr = Fault("SetEntries")) return *hr;
    if (dwFlags != 0 || !lpEntries || uint64_t{dwStartingEntry} + dwCount > entries_.size())
        return DDERR_INVALIDPARAMS;
    std::copy_n(lpEntries, dwCount, entries_.begin() + dwStartingEntry);
    // Only the palette attached to the primary reaches the display at once; for others the change
    // stays in entries_.
    if (Surface* primary = owner_.Primary(); primary && primary->AttachedPalette() == this)
        plat::SetDisplayPalette(entries_);
    return DD_OK;
}

// ---- Clipper ----

HRESULT Clipper::QueryInterface(REFIID, LPVOID FAR* ppvObj)
{
    return QueryInterfaceOf({}, nullptr, nullptr, ppvObj);
}

ULONG Clipper::Release()
{
    if (refs_ > 1) return --refs_;
    owner_.DestroyClipper(this);
    return 0;
}

HRESULT Clipper::SetHWnd(DWORD dwFlags, HWND hWnd)
{
    if (auto hr = Fault("SetHWnd")) return *hr;
    if (dwFlags != 0 || !IsLiveWindow(hWnd)) return DDERR_INVALIDPARAMS;
    hwnd_ = hWnd;
    return DD_OK;
}

// False, with `box` untouched, until SetHWnd has succeeded. The size is asked for on each call, so
// the box follows a later mode change.
bool Clipper::WindowBox(Box& box) const
{
    if (!hwnd_) return false;
    // The game's window is a full-screen popup: it covers the display.
    int w = 0, h = 0;
    owner_.DisplaySize(w, h);
    box = {0, 0, w, h};
    return true;
}

namespace {

// Objects at the normal level keep their surfaces, as only exclusive ones have a display to lose.
void LoseEverySurface()
{
    for (auto& dd : g_objects)
        if (dd->Exclusive()) dd->LoseAll();
}

}  // namespace

// Becoming active again restores nothing here; it only changes what AppActive reports.
void OnAppActivate(bool active)
{
    g_appActive = active;
    if (!active) LoseEverySurface();
}

void LoseSurfaces() { LoseEverySurface(); }

// The counts are cleared after the objects, because destroying surfaces can carry out waiting
// writes, which adds to them.
void ResetForTests()
{
    g_objects.clear();
    g_appActive = true;
    ForgetPresented();
    KeepWrites(true);
    Counts() = {};
}

LiveObjects CountLiveObjects()
{
    LiveObjects total;
    for (const auto& dd : g_objects) {
        const LiveObjects c = dd->Count();
        total.directDraws += c.directDraws;
        total.surfaces += c.surfaces;
        total.palettes += c.palettes;
        total.clippers += c.clippers;
    }
    return total;
}

}  // namespace plat::ddraw

// Each call makes a separate object and returns its IDirectDraw side; IDirectDraw4 is reached
// through QueryInterface.
HRESULT WINAPI DirectDrawCreate(GUID FAR* lpGUID, LPDIRECTDRAW FAR* lplpDD, IUnknown FAR* pUnkOuter)
{
    using namespace plat::ddraw;
    if (auto hr = Fault("DirectDrawCreate")) {
        if (lplpDD) *lplpDD = nullptr;
        return *hr;
    }
    if (!lplpDD) return DDERR_INVALIDPARAMS;
    *lplpDD = nullptr;
    if (lpGUID || pUnkOuter) return DDERR_INVALIDPARAMS;  // only the default driver
    try {
        // As in CreateSurface, the room is made first so that the pointer handed out cannot be
        // left dangling by a failed push_back.
        g_objects.reserve(g_objects.size() + 1);
        auto dd = std::make_unique<DirectDraw>();
        *lplpDD = static_cast<IDirectDraw*>(dd.get());
        g_objects.push_back(std::move(dd));
    } catch (const std::bad_alloc&) {
        return DDERR_OUTOFMEMORY;
    }
    return DD_OK;
}
