// DirectDraw over plain memory: every surface is a byte array of ours, a flip swaps two arrays
// and hands the front one to the backend. Lost surfaces are a state we keep, so the game's
// recovery path runs here exactly as it would on a display that was taken away.
#include <ddraw.h>

#include "backend.h"
#include "damage.h"
#include "ddraw_hooks.h"
#include "ddraw_state.h"
#include "faults.h"
#include "surface_dc.h"
#include "user.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// QueryInterface tells the interfaces apart by comparing these values, so they have to stay
// distinct from one another.
const GUID IID_IDirectDraw = {0x706c6d01, 0x6b00, 0x4444, {0x81, 0x10, 0x70, 0x6c, 0x6f, 0x6d, 0x65, 0x6b}};
const GUID IID_IDirectDraw4 = {0x706c6d04, 0x6b00, 0x4444, {0x81, 0x10, 0x70, 0x6c, 0x6f, 0x6d, 0x65, 0x6b}};
const GUID IID_IDirectDrawSurface4 = {0x706c6d54, 0x6b00, 0x4444, {0x81, 0x10, 0x70, 0x6c, 0x6f, 0x6d, 0x65, 0x6b}};

namespace plat::ddraw {
namespace {

// The one mode SetDisplayMode accepts, and the size DisplaySize falls back on when the backend
// reports no usable screen. A primary is always made with kModeBits.
constexpr int kModeWidth = 640;
constexpr int kModeHeight = 480;
constexpr int kModeBits = 8;
constexpr DWORD kMaxSide = 16384;  // keeps pitch * height well inside size_t and int

using Palette256 = std::array<PALETTEENTRY, 256>;

// What the screen shows without a palette: 3 bits red, 3 green, 2 blue.
Palette256 MakeDefaultPalette()
{
    // The index is split as RRRGGGBB and each part is scaled to 0..255. Index 109 (011 011 01) has
    // red 3, green 3 and blue 1, which become 109, 109 and 85.
    Palette256 p{};
    for (int i = 0; i < 256; ++i) {
        p[i].peRed = static_cast<BYTE>(((i >> 5) & 7) * 255 / 7);
        p[i].peGreen = static_cast<BYTE>(((i >> 2) & 7) * 255 / 7);
        p[i].peBlue = static_cast<BYTE>((i & 3) * 255 / 3);
        p[i].peFlags = 0;
    }
    return p;
}
const Palette256 kDefaultPalette = MakeDefaultPalette();

// Rectangles in 64 bits: a RECT's LONG corners can be anything the caller passes.
struct Box {
    // right and bottom are exclusive, as in a RECT, so the width is a plain difference. Within
    // says nothing about emptiness; an inverted box can pass it, which is why callers test Empty
    // as well.
    int64_t left = 0, top = 0, right = 0, bottom = 0;
    int64_t Width() const { return right - left; }
    int64_t Height() const { return bottom - top; }
    bool Empty() const { return right <= left || bottom <= top; }
    bool Within(int64_t w, int64_t h) const { return left >= 0 && top >= 0 && right <= w && bottom <= h; }
};
Box ToBox(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }
Box Intersect(const Box& a, const Box& b)
{
    // Boxes that do not meet give an inverted result, which Empty reports: 0..10 with 20..30
    // yields left 20, right 10.
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

class DirectDraw;
class Surface;
class Palette;
class Clipper;

// Written by OnAppActivate and read by Surface::Restore, which refuses to bring back an exclusive
// object's surfaces while this is false.
bool g_appActive = true;
// Owns every DirectDraw object. Callers hold raw pointers, and the last Release of an object
// erases its entry here.
std::vector<std::unique_ptr<DirectDraw>> g_objects;

// An armed fault answers for the call, even with DD_OK, and the call does nothing.
std::optional<HRESULT> Fault(std::string_view operation, std::string_view subject = {})
{
    // The optional keeps "no fault armed" apart from a fault whose answer is DD_OK; callers must
    // test for a value, not for the code.
    if (auto f = plat::InjectedFault(operation, subject)) return static_cast<HRESULT>(*f);
    return std::nullopt;
}

// A 256-entry colour table owned by its DirectDraw object. The creator holds the first reference
// and each surface it is set on holds another, so it outlives the creator's Release for as long as
// a surface uses it.
class Palette final : public IDirectDrawPalette {
public:
    // Reads a full 256 entries, so the pointer must lead to a whole table whatever flags the
    // palette was made with.
    Palette(DirectDraw& owner, const PALETTEENTRY* entries) : owner_(owner) { std::copy_n(entries, 256, entries_.begin()); }

    STDMETHOD(QueryInterface)(REFIID, LPVOID FAR* ppvObj) override;
    STDMETHOD_(ULONG, AddRef)() override { return ++refs_; }
    STDMETHOD_(ULONG, Release)() override;
    STDMETHOD(GetEntries)(DWORD dwFlags, DWORD dwBase, DWORD dwNumEntries, LPPALETTEENTRY lpEntries) override;
    STDMETHOD(SetEntries)(DWORD dwFlags, DWORD dwStartingEntry, DWORD dwCount, LPPALETTEENTRY lpEntries) override;

    const Palette256& Entries() const { return entries_; }

private:
    DirectDraw& owner_;
    ULONG refs_ = 1;
    Palette256 entries_{};
};

// Stands for the area a window covers. A surface that has one accepts destination rectangles
// reaching past its edges, which Blt otherwise refuses.
class Clipper final : public IDirectDrawClipper {
public:
    explicit Clipper(DirectDraw& owner) : owner_(owner) {}

    STDMETHOD(QueryInterface)(REFIID, LPVOID FAR* ppvObj) override;
    STDMETHOD_(ULONG, AddRef)() override { return ++refs_; }
    STDMETHOD_(ULONG, Release)() override;
    STDMETHOD(SetHWnd)(DWORD dwFlags, HWND hWnd) override;

    // The region blits to a surface with this clipper may touch; false while no window is bound.
    bool WindowBox(Box& box) const;

private:
    DirectDraw& owner_;
    ULONG refs_ = 1;
    HWND hwnd_ = nullptr;
};

enum class Kind { Primary, BackBuffer, Offscreen };

// One block of pixels with the state DirectDraw attaches to it: lost, locked, DC open, palette,
// clipper. Calls that touch pixels check lost_ first and then Busy, so a caller who meets both
// conditions is sent to Restore.
class Surface final : public IDirectDrawSurface4 {
public:
    // Rows are padded to four bytes: 641 pixels at 8 bits take a pitch of 644, at 32 bits 2564.
    // pixels_ is sized from pitch_, so pitch_ has to stay declared before it. The vector starts
    // zeroed.
    Surface(DirectDraw& owner, Kind kind, std::string name, int width, int height, int bits)
        : owner_(owner), kind_(kind), name_(std::move(name)), width_(width), height_(height), bits_(bits),
          pitch_(((width * (bits / 8)) + 3) & ~3),
          pixels_(static_cast<size_t>(pitch_) * static_cast<size_t>(height))
    {
    }

    STDMETHOD(QueryInterface)(REFIID riid, LPVOID FAR* ppvObj) override;
    STDMETHOD_(ULONG, AddRef)() override { return ++refs_; }
    STDMETHOD_(ULONG, Release)() override;
    STDMETHOD(Blt)(LPRECT lpDestRect, LPDIRECTDRAWSURFACE4 lpDDSrcSurface, LPRECT lpSrcRect, DWORD dwFlags,
                   LPDDBLTFX lpDDBltFx) override;
    STDMETHOD(Flip)(LPDIRECTDRAWSURFACE4 lpDDSurfaceTargetOverride, DWORD dwFlags) override;
    STDMETHOD(GetAttachedSurface)(LPDDSCAPS2 lpDDSCaps, LPDIRECTDRAWSURFACE4 FAR* lplpDDAttachedSurface) override;
    STDMETHOD(GetDC)(HDC FAR* lphDC) override;
    STDMETHOD(GetSurfaceDesc)(LPDDSURFACEDESC2 lpDDSurfaceDesc) override;
    STDMETHOD(IsLost)() override
    {
        if (auto hr = Fault("IsLost", name_)) return *hr;
        return lost_ ? DDERR_SURFACELOST : DD_OK;
    }
    STDMETHOD(Lock)(LPRECT lpDestRect, LPDDSURFACEDESC2 lpDDSurfaceDesc, DWORD dwFlags, HANDLE hEvent) override;
    STDMETHOD(ReleaseDC)(HDC hDC) override;
    STDMETHOD(Restore)() override;
    STDMETHOD(SetClipper)(LPDIRECTDRAWCLIPPER lpDDClipper) override;
    STDMETHOD(SetColorKey)(DWORD dwFlags, LPDDCOLORKEY lpDDColorKey) override;
    STDMETHOD(SetPalette)(LPDIRECTDRAWPALETTE lpDDPalette) override;
    STDMETHOD(Unlock)(LPRECT lpRect) override;

    Kind SurfaceKind() const { return kind_; }
    Surface* Back() const { return back_; }
    void AttachBack(Surface* back) { back_ = back; }
    Palette* AttachedPalette() const { return palette_; }
    // Sets the flag only. The memory stays allocated, so a pointer from an earlier Lock still
    // leads to it; Restore does the clearing.
    void Lose() { lost_ = true; }

    // Lets go of what this surface holds on to before it is destroyed on its own; a DirectDraw
    // object that goes away as a whole skips this and drops everything together.
    void Detach(bool closeDC);

private:
    // A lock and an open DC both give out direct access to pixels_, and GetDC and Lock each refuse
    // while the other is held. Blt and Flip refuse on either.
    bool Busy() const { return locked_ || dc_ != nullptr; }
    void FillDesc(DDSURFACEDESC2& desc) const;
    void Clear() { std::fill(pixels_.begin(), pixels_.end(), uint8_t{0}); }

    DirectDraw& owner_;
    Kind kind_;
    // Names the surface to the fault injection: "primary", "backbuffer" or "offscreen" with a
    // number.
    std::string name_;
    int width_, height_, bits_, pitch_;
    // Flip swaps this vector with the back buffer's, so an address into it does not stay with the
    // same surface across a flip.
    std::vector<uint8_t> pixels_;
    ULONG refs_ = 1;
    bool lost_ = false;
    bool locked_ = false;
    HDC dc_ = nullptr;
    DDCOLORKEY srcKey_{};
    bool hasSrcKey_ = false;
    // palette_ and clipper_ each hold a counted reference, taken in SetPalette or SetClipper and
    // given back in Detach.
    Palette* palette_ = nullptr;
    Clipper* clipper_ = nullptr;
    // Set only on the primary of a flipping chain. It is not counted: DestroySurface removes both
    // surfaces together.
    Surface* back_ = nullptr;

    friend HRESULT CopyRect(Surface& dst, const Box& dstBox, const Box& clip, const Surface& src, const Box& srcBox);
};

// The object behind both interface versions, and the owner of every surface, palette and clipper
// made through it. Pointers given to callers do not own; an object goes when its own count runs
// out or when this one does.
class DirectDraw final : public IDirectDraw, public IDirectDraw4 {
public:
    STDMETHOD(QueryInterface)(REFIID riid, LPVOID FAR* ppvObj) override;
    STDMETHOD_(ULONG, AddRef)() override { return ++refs_; }
    STDMETHOD_(ULONG, Release)() override;
    STDMETHOD(CreateClipper)(DWORD dwFlags, LPDIRECTDRAWCLIPPER FAR* lplpDDClipper, IUnknown FAR* pUnkOuter) override;
    STDMETHOD(CreatePalette)(DWORD dwFlags, LPPALETTEENTRY lpDDColorArray, LPDIRECTDRAWPALETTE FAR* lplpDDPalette,
                             IUnknown FAR* pUnkOuter) override;
    STDMETHOD(CreateSurface)(LPDDSURFACEDESC2 lpDDSurfaceDesc2, LPDIRECTDRAWSURFACE4 FAR* lplpDDSurface,
                             IUnknown FAR* pUnkOuter) override;
    STDMETHOD(RestoreDisplayMode)() override;
    STDMETHOD(SetCooperativeLevel)(HWND hWnd, DWORD dwFlags) override;
    STDMETHOD(SetDisplayMode)(DWORD dwWidth, DWORD dwHeight, DWORD dwBPP, DWORD dwRefreshRate, DWORD dwFlags) override;

    bool Exclusive() const { return exclusive_; }
    void DisplaySize(int& width, int& height) const;
    void LoseAll()
    {
        for (auto& s : surfaces_) s->Lose();
    }
    Surface* Primary() const { return primary_; }

    void DestroySurface(Surface* s);
    void DestroyPalette(Palette* p) { Erase(palettes_, p); }
    void DestroyClipper(Clipper* c) { Erase(clippers_, c); }

    LiveObjects Count() const
    {
        return {1, static_cast<int>(surfaces_.size()), static_cast<int>(palettes_.size()),
                static_cast<int>(clippers_.size())};
    }

private:
    template <typename T>
    static void Erase(std::vector<std::unique_ptr<T>>& v, const T* p)
    {
        // Compares addresses only and destroys the match, so a child's Release that arrives here
        // must not touch its members afterwards.
        std::erase_if(v, [p](const std::unique_ptr<T>& e) { return e.get() == p; });
    }

    // One count for both interfaces: a pointer gained through QueryInterface needs its own Release
    // before the object can go.
    ULONG refs_ = 1;
    bool exclusive_ = false;
    // True while the backend is in a mode set through this object, so that it is undone once and
    // only if there is something to undo.
    bool modeSet_ = false;
    // Counts successes only and never goes down, so a failed creation leaves the number for the
    // next try and a released surface's name is not used again.
    int offscreenMade_ = 0;
    // Points into surfaces_; DestroySurface clears it, after which a new primary may be created.
    Surface* primary_ = nullptr;
    std::vector<std::unique_ptr<Surface>> surfaces_;
    std::vector<std::unique_ptr<Palette>> palettes_;
    std::vector<std::unique_ptr<Clipper>> clippers_;
};

// ---- DirectDraw ----

HRESULT DirectDraw::QueryInterface(REFIID riid, LPVOID FAR* ppvObj)
{
    if (auto hr = Fault("QueryInterface")) {
        if (ppvObj) *ppvObj = nullptr;
        return *hr;
    }
    if (!ppvObj) return DDERR_INVALIDPARAMS;
    // The casts matter: the two base interfaces sit at different addresses within the object, each
    // with its own method table.
    if (riid == IID_IDirectDraw4) {
        *ppvObj = static_cast<IDirectDraw4*>(this);
    } else if (riid == IID_IDirectDraw) {
        *ppvObj = static_cast<IDirectDraw*>(this);
    } else {
        *ppvObj = nullptr;
        return E_NOINTERFACE;
    }
    ++refs_;
    return DD_OK;
}

ULONG DirectDraw::Release()
{
    if (refs_ > 1) return --refs_;
    // The last reference: everything made here goes with it, as the game never lets go of its
    // back buffer or its clipper. The display mode goes back too, as leaving exclusive mode does.
    if (modeSet_) backend::RestoreMode();
    // Detaching releases palettes and clippers, which may erase themselves from the two lists
    // below. It therefore has to run while those lists are still filled, before any of them is
    // cleared.
    for (auto& s : surfaces_) s->Detach(true);
    surfaces_.clear();
    palettes_.clear();
    clippers_.clear();
    // Destroys this object; nothing after it may use a member.
    std::erase_if(g_objects, [this](const std::unique_ptr<DirectDraw>& e) { return e.get() == this; });
    return 0;
}

HRESULT DirectDraw::SetCooperativeLevel(HWND hWnd, DWORD dwFlags)
{
    if (auto hr = Fault("SetCooperativeLevel")) return *hr;
    // The flags are compared whole, so one extra flag makes the call invalid. The level decides
    // whether SetDisplayMode is allowed and whether losing the foreground takes the surfaces away.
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
    // The backend explains a refusal in text, which goes to stderr because the caller gets only an
    // HRESULT.
    std::string whyNot;
    if (!backend::SetMode(kModeWidth, kModeHeight, whyNot)) {
        std::fprintf(stderr, "SetDisplayMode: %s\n", whyNot.c_str());
        return DDERR_GENERIC;
    }
    // Set only once the backend has agreed, so a failed attempt leaves nothing for
    // RestoreDisplayMode or Release to undo.
    modeSet_ = true;
    ForgetPresented();
    return DD_OK;
}

HRESULT DirectDraw::RestoreDisplayMode()
{
    if (auto hr = Fault("RestoreDisplayMode")) return *hr;
    // With no mode set this succeeds and does nothing, so calling it twice does no harm.
    if (modeSet_) {
        backend::RestoreMode();
        modeSet_ = false;
        ForgetPresented();
    }
    return DD_OK;
}

// The mode's size once a mode is set, otherwise the backend's screen size if it lies in
// 1..kMaxSide on both sides. A primary takes its size from here when it is created and is not
// resized later.
void DirectDraw::DisplaySize(int& width, int& height) const
{
    width = kModeWidth;
    height = kModeHeight;
    if (modeSet_) return;
    int w = 0, h = 0;
    backend::ScreenSize(w, h);
    if (w > 0 && h > 0 && static_cast<DWORD>(w) <= kMaxSide && static_cast<DWORD>(h) <= kMaxSide) {
        width = w;
        height = h;
    }
}

HRESULT DirectDraw::CreateSurface(LPDDSURFACEDESC2 desc, LPDIRECTDRAWSURFACE4 FAR* out, IUnknown FAR* pUnkOuter)
{
    // Worked out before the arguments are checked, since the fault lookup needs a name; a null
    // descriptor counts as an offscreen surface here and is refused further down.
    const bool wantsPrimary =
        desc && (desc->dwFlags & DDSD_CAPS) && (desc->ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE);
    std::string name = wantsPrimary ? std::string("primary") : "offscreen" + std::to_string(offscreenMade_ + 1);
    if (auto hr = Fault("CreateSurface", name)) {
        if (out) *out = nullptr;
        return *hr;
    }
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (!desc || desc->dwSize != sizeof(DDSURFACEDESC2) || pUnkOuter) return DDERR_INVALIDPARAMS;

    // A descriptor that gives no caps asks for a plain offscreen surface.
    const DWORD caps = (desc->dwFlags & DDSD_CAPS) ? desc->ddsCaps.dwCaps : DDSCAPS_OFFSCREENPLAIN;
    try {
        if (wantsPrimary) {
            constexpr DWORD kAllowed = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX |
                                       DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY;
            if (caps & ~kAllowed) return DDERR_INVALIDCAPS;
            if (primary_) return DDERR_INVALIDCAPS;  // one primary per DirectDraw object
            // The primary's size and memory are not the caller's to choose; they follow the
            // display.
            if (desc->dwFlags & (DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_LPSURFACE)) return DDERR_INVALIDPARAMS;
            const bool flipping = (caps & DDSCAPS_FLIP) != 0;
            // FLIP and COMPLEX have to come together, and with them a back buffer count of exactly
            // 1. A primary without FLIP must give no count at all.
            if (flipping != ((caps & DDSCAPS_COMPLEX) != 0)) return DDERR_INVALIDCAPS;
            const bool counted = (desc->dwFlags & DDSD_BACKBUFFERCOUNT) != 0;
            if (flipping != counted) return DDERR_INVALIDPARAMS;
            if (flipping && desc->dwBackBufferCount != 1) return DDERR_INVALIDPARAMS;

            int w = 0, h = 0;
            DisplaySize(w, h);
            auto front = std::make_unique<Surface>(*this, Kind::Primary, std::move(name), w, h, kModeBits);
            std::unique_ptr<Surface> back;
            if (flipping) back = std::make_unique<Surface>(*this, Kind::BackBuffer, "backbuffer", w, h, kModeBits);
            // Everything that can run out of memory happens up to here. The push_backs below then
            // cannot throw, so primary_ is never left pointing at a surface that was destroyed on
            // the way out.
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
        if ((desc->dwFlags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT)) return DDERR_INVALIDPARAMS;
        if (desc->dwFlags & (DDSD_BACKBUFFERCOUNT | DDSD_PITCH | DDSD_LPSURFACE)) return DDERR_INVALIDPARAMS;
        if (desc->dwWidth == 0 || desc->dwHeight == 0 || desc->dwWidth > kMaxSide || desc->dwHeight > kMaxSide)
            return DDERR_INVALIDPARAMS;
        int bits = kModeBits;
        if (desc->dwFlags & DDSD_PIXELFORMAT) {
            const DDPIXELFORMAT& pf = desc->ddpfPixelFormat;
            if (pf.dwSize != sizeof(DDPIXELFORMAT)) return DDERR_INVALIDPARAMS;
            // 8-bit formats may carry DDPF_RGB too, as FillDesc reports them, so the palette flag
            // is what rules out the 32-bit case. A format read from GetSurfaceDesc can thus be
            // passed back in.
            if ((pf.dwFlags & DDPF_RGB) && !(pf.dwFlags & DDPF_PALETTEINDEXED8) && pf.dwRGBBitCount == 32)
                bits = 32;
            else if ((pf.dwFlags & DDPF_PALETTEINDEXED8) && pf.dwRGBBitCount == 8)
                bits = 8;
            else
                return DDERR_INVALIDPARAMS;
        }
        // Room is made first so that the push_back cannot fail after the caller's pointer has been
        // set.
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
    // DDPCAPS_8BIT is required, and DDPCAPS_ALLOW256 is the only other flag taken.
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
    // Fetched first, because Detach sets back_ to null.
    Surface* back = s->SurfaceKind() == Kind::Primary ? s->Back() : nullptr;
    if (s == primary_) primary_ = nullptr;
    // The flipping chain goes as one: the back buffer is never released on its own.
    if (back) {
        // The back buffer goes whatever its count says, so a pointer from GetAttachedSurface is
        // dead once the primary is destroyed.
        back->Detach(true);
        Erase(surfaces_, back);
    }
    s->Detach(true);
    Erase(surfaces_, s);
}

// ---- Palette ----

HRESULT Palette::QueryInterface(REFIID, LPVOID FAR* ppvObj)
{
    if (auto hr = Fault("QueryInterface")) {
        if (ppvObj) *ppvObj = nullptr;
        return *hr;
    }
    // No interface can be asked for, so the count is left alone.
    if (ppvObj) *ppvObj = nullptr;
    return E_NOINTERFACE;
}

ULONG Palette::Release()
{
    if (refs_ > 1) return --refs_;
    owner_.DestroyPalette(this);
    return 0;
}

HRESULT Palette::GetEntries(DWORD dwFlags, DWORD dwBase, DWORD dwNumEntries, LPPALETTEENTRY lpEntries)
{
    if (auto hr = Fault("GetEntries")) return *hr;
    // Added in 64 bits so that a huge count cannot wrap: 255 + 0xFFFFFFFF would be 254 in 32 bits
    // and pass the test.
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
    // Only the palette on the primary is what the display shows; changes to another one wait until
    // SetPalette puts it there. Flip reads the entries afresh, so the next frame carries the new
    // colours in any case.
    if (Surface* primary = owner_.Primary(); primary && primary->AttachedPalette() == this)
        plat::SetDisplayPalette(entries_);
    return DD_OK;
}

// ---- Clipper ----

HRESULT Clipper::QueryInterface(REFIID, LPVOID FAR* ppvObj)
{
    if (auto hr = Fault("QueryInterface")) {
        if (ppvObj) *ppvObj = nullptr;
        return *hr;
    }
    if (ppvObj) *ppvObj = nullptr;
    return E_NOINTERFACE;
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

bool Clipper::WindowBox(Box& box) const
{
    // Without a window the answer is false and Blt limits the copy to the surface alone. The
    // handle serves only to tell whether a window was bound; the box comes from the display size.
    if (!hwnd_) return false;
    // The game's window is a full-screen popup: it covers the display.
    int w = 0, h = 0;
    owner_.DisplaySize(w, h);
    box = {0, 0, w, h};
    return true;
}

// ---- Surface ----

HRESULT Surface::QueryInterface(REFIID riid, LPVOID FAR* ppvObj)
{
    if (auto hr = Fault("QueryInterface", name_)) {
        if (ppvObj) *ppvObj = nullptr;
        return *hr;
    }
    if (!ppvObj) return DDERR_INVALIDPARAMS;
    if (riid != IID_IDirectDrawSurface4) {
        *ppvObj = nullptr;
        return E_NOINTERFACE;
    }
    *ppvObj = static_cast<IDirectDrawSurface4*>(this);
    ++refs_;
    return DD_OK;
}

// The back buffer starts at 1 and GetAttachedSurface makes it 2, so the caller's Release brings it
// back to 1. One more gives 0, yet the object stays, and a later GetAttachedSurface counts up from
// there.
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
    // The member is emptied before Release runs, so the surface never holds a pointer to a palette
    // or clipper that may just have been destroyed.
    if (Palette* p = std::exchange(palette_, nullptr)) p->Release();
    if (Clipper* c = std::exchange(clipper_, nullptr)) c->Release();
    back_ = nullptr;
}

void Surface::FillDesc(DDSURFACEDESC2& desc) const
{
    // The reset below wipes the whole structure, so the caller's size is saved and put back.
    // lpSurface ends up null; Lock fills it in afterwards.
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
        // 32-bit pixels are 0x00RRGGBB; the top byte belongs to no mask.
        pf.dwRBitMask = 0x00FF0000;
        pf.dwGBitMask = 0x0000FF00;
        pf.dwBBitMask = 0x000000FF;
    }
    DWORD caps = DDSCAPS_SYSTEMMEMORY;
    switch (kind_) {
    case Kind::Primary:
        caps |= DDSCAPS_PRIMARYSURFACE | DDSCAPS_FRONTBUFFER;
        // A primary made without a back buffer must not claim to be flippable.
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
    // Only the back buffer can be asked for. Surfaces outside a flipping primary have no back_,
    // the back buffer itself included, and answer DDERR_NOTFOUND.
    if (!(caps->dwCaps & DDSCAPS_BACKBUFFER) || !back_) return DDERR_NOTFOUND;
    // This reference is the caller's, who has to release it.
    back_->AddRef();
    *out = back_;
    return DD_OK;
}

// Copies src's srcBox onto dst's dstBox, nearest neighbour when the sizes differ, writing only
// inside clip (which lies within dst). Both boxes are already checked against their surfaces.
HRESULT CopyRect(Surface& dst, const Box& dstBox, const Box& clip, const Surface& src, const Box& srcBox)
{
    // One depth serves both sides, as Blt has already refused surfaces whose depths differ.
    const int bpp = dst.bits_ / 8;
    const int64_t dw = dstBox.Width(), dh = dstBox.Height();
    const int64_t sw = srcBox.Width(), sh = srcBox.Height();
    const int64_t rows = clip.Height();
    const int64_t cols = clip.Width();
    const uint8_t* sbase = src.pixels_.data();
    uint8_t* dbase = dst.pixels_.data();

    if (dw == sw && dh == sh) {
        // What the clip cut off the destination is skipped in the source as well: with dstBox.left
        // -10, clip.left 0 and srcBox.left 0, reading starts at column 10.
        const int64_t sx = srcBox.left + (clip.left - dstBox.left);
        const int64_t sy = srcBox.top + (clip.top - dstBox.top);
        const size_t rowBytes = static_cast<size_t>(cols * bpp);
        const bool same = &dst == &src;
        // With equal pitches and rows that fill the pitch, the rows lie end to end and one memcpy
        // takes them all. A 641-wide 8-bit surface has 641 bytes in a pitch of 644, so it goes row
        // by row. Copies within one surface are kept out because memcpy does not allow overlap.
        if (!same && dst.pitch_ == src.pitch_ && clip.left == 0 && sx == 0 && rowBytes == size_t(dst.pitch_)) {
            std::memcpy(dbase + clip.top * dst.pitch_, sbase + sy * src.pitch_, rowBytes * static_cast<size_t>(rows));
            return DD_OK;
        }
        // Within one surface, rows go bottom-up when the copy moves down, so none is read after it was written.
        const bool upward = same && clip.top > sy;
        // Copying 5 rows from row 8 to row 10 starts with the last, 12 to 14; from the top, row 8
        // would overwrite row 10 before it was read. Overlap inside a single row is left to
        // memmove.
        for (int64_t i = 0; i < rows; ++i) {
            const int64_t r = upward ? rows - 1 - i : i;
            std::memmove(dbase + (clip.top + r) * dst.pitch_ + clip.left * bpp,
                         sbase + (sy + r) * src.pitch_ + sx * bpp, rowBytes);
        }
        return DD_OK;
    }

    // Destination pixel X takes source pixel left + (X - dstLeft) * sw / dw, stepped without division.
    const int64_t x0 = clip.left - dstBox.left;
    // q is the source column and r the remainder over dw. Starting from x0, not 0, makes a clipped
    // copy pick the same pixels as an unclipped one.
    const int64_t qStart = x0 * sw / dw, rStart = x0 * sw % dw;
    // Stretching 3 pixels to 5 gives qStep 0 and rStep 3; r runs 0, 3, 1, 4, 2 and q runs 0, 0, 1,
    // 1, 2, the same as x * 3 / 5 rounded down.
    const int64_t qStep = sw / dw, rStep = sw % dw;
    for (int64_t y = clip.top; y < clip.bottom; ++y) {
        // Rows are few enough to divide for each one. y is at least dstBox.top, so the quotient is
        // not negative, and it stays below sh because y lies inside dstBox.
        const int64_t sy = srcBox.top + (y - dstBox.top) * sh / dh;
        const uint8_t* srow = sbase + sy * src.pitch_ + srcBox.left * bpp;
        uint8_t* drow = dbase + y * dst.pitch_ + clip.left * bpp;
        int64_t q = qStart, r = rStart;
        if (bpp == 1) {
            for (int64_t x = 0; x < cols; ++x) {
                drow[x] = srow[q];
                q += qStep;
                r += rStep;
                // r and rStep are both below dw, so their sum is below twice dw and a single
                // subtraction is enough.
                if (r >= dw) {
                    r -= dw;
                    ++q;
                }
            }
        } else {
            for (int64_t x = 0; x < cols; ++x) {
                // A 32-bit pixel moves as four raw bytes, with no need to view the byte array as
                // integers.
                std::memcpy(drow + x * 4, srow + q * 4, 4);
                q += qStep;
                r += rStep;
                if (r >= dw) {
                    r -= dw;
                    ++q;
                }
            }
        }
    }
    return DD_OK;
}

HRESULT Surface::Blt(LPRECT lpDestRect, LPDIRECTDRAWSURFACE4 lpDDSrcSurface, LPRECT lpSrcRect, DWORD dwFlags,
                     LPDDBLTFX lpDDBltFx)
{
    if (auto hr = Fault("Blt", name_)) return *hr;
    // Only copies are done: a fill or any other effect flag is refused, as is a missing source.
    // DDBLT_WAIT is accepted but there is nothing to wait for.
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
    // The source has to lie wholly inside its surface, with or without a clipper, since CopyRect
    // does not check its reads.
    if (srcBox.Empty() || !srcBox.Within(src.width_, src.height_) || dstBox.Empty()) return DDERR_INVALIDRECT;

    Box clip = whole;
    // With a clipper the destination may hang over the edges and is cut to size; without one, the
    // same rectangle is an error.
    if (clipper_) {
        Box window;
        if (clipper_->WindowBox(window)) clip = Intersect(clip, window);
    } else if (!dstBox.Within(width_, height_)) {
        return DDERR_INVALIDRECT;
    }
    // Leaves clip inside both the surface and dstBox, which CopyRect depends on for its writes and
    // for its source offsets.
    clip = Intersect(clip, dstBox);
    if (clip.Empty()) return DD_OK;  // clipped away entirely
    return CopyRect(*this, dstBox, clip, src, srcBox);
}

HRESULT Surface::Flip(LPDIRECTDRAWSURFACE4 lpDDSurfaceTargetOverride, DWORD dwFlags)
{
    if (auto hr = Fault("Flip", name_)) return *hr;
    // Only the primary of a chain can flip; the back buffer and offscreen surfaces are turned
    // away.
    if (kind_ != Kind::Primary || !back_) return DDERR_INVALIDOBJECT;
    if ((lpDDSurfaceTargetOverride && lpDDSurfaceTargetOverride != back_) || (dwFlags & ~DWORD{DDFLIP_WAIT}))
        return DDERR_INVALIDPARAMS;
    if (lost_ || back_->lost_) return DDERR_SURFACELOST;
    if (Busy() || back_->Busy()) return DDERR_SURFACEBUSY;
    // Swaps the arrays without copying pixels. Both have the same size and pitch, having been
    // created together. The back buffer now holds the previous front picture, so a caller who does
    // not redraw everything will see older content.
    pixels_.swap(back_->pixels_);
    const Palette256& shown = palette_ ? palette_->Entries() : kDefaultPalette;
    // ChangedRows also records this frame as the last one shown, so it has to be called exactly
    // once for each frame presented.
    backend::Present(pixels_, pitch_, width_, height_, shown, ChangedRows(pixels_, pitch_, width_, height_, shown));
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
    FillDesc(*desc);
    desc->dwFlags |= DDSD_LPSURFACE;
    // The address is that of the rectangle's top left pixel: left 10, top 2 in an 8-bit surface
    // with pitch 640 is byte 1290. lPitch still describes the whole surface.
    desc->lpSurface = pixels_.data() + box.top * pitch_ + box.left * (bits_ / 8);
    // The whole surface counts as locked even when only a part was asked for, so a second Lock on
    // another part is refused.
    locked_ = true;
    return DD_OK;
}

// The rectangle is ignored, as there is only one lock. The lost flag is not looked at, so a lock
// taken before the surface was lost can still be ended.
HRESULT Surface::Unlock(LPRECT)
{
    if (auto hr = Fault("Unlock", name_)) return *hr;
    if (!locked_) return DDERR_NOTLOCKED;
    locked_ = false;
    return DD_OK;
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
    // An open DC has its own error code, so it is tested apart from the lock, and Busy is not used
    // here.
    if (dc_) return DDERR_DCALREADYCREATED;
    if (locked_) return DDERR_SURFACEBUSY;
    PixelView view;
    // The DC is given the surface's own memory, not a copy, so the array has to stay in place
    // until ReleaseDC; Flip and Blt are refused meanwhile.
    view.bits = pixels_.data();
    view.width = width_;
    view.height = height_;
    view.pitch = pitch_;
    view.bitsPerPixel = bits_;
    dc_ = plat::OpenSurfaceDC(view);
    if (!dc_) return DDERR_GENERIC;
    *lphDC = dc_;
    return DD_OK;
}

HRESULT Surface::ReleaseDC(HDC hDC)
{
    if (auto hr = Fault("ReleaseDC", name_)) return *hr;
    if (!dc_) return DDERR_NODC;
    // Only the handle GetDC gave out closes the DC; with any other, the surface stays busy.
    if (hDC != dc_) return DDERR_INVALIDPARAMS;
    plat::CloseSurfaceDC(dc_);
    dc_ = nullptr;
    return DD_OK;
}

HRESULT Surface::Restore()
{
    if (auto hr = Fault("Restore", name_)) return *hr;
    // Restoring the primary brings its back buffer back too. Called on the back buffer, it
    // restores that one alone.
    Surface* chained = kind_ == Kind::Primary ? back_ : nullptr;
    const bool anyLost = lost_ || (chained && chained->lost_);
    // With nothing lost the pixels stay as they are, so a needless Restore does not blank the
    // picture.
    if (!anyLost) return DD_OK;
    // An exclusive application in the background has to keep trying until OnAppActivate reports it
    // active again.
    if (owner_.Exclusive() && !g_appActive) return DDERR_WRONGMODE;
    // The memory came back, its content did not.
    ForgetPresented();
    for (Surface* s : {this, chained}) {
        if (s && s->lost_) {
            // Only surfaces that were lost are blanked; one half of a chain that was not keeps its
            // picture.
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
    // The new reference is taken before the old one is dropped. Setting the same clipper again
    // when the surface holds its last reference would otherwise destroy it in between.
    if (clipper) clipper->AddRef();
    if (Clipper* old = std::exchange(clipper_, clipper)) old->Release();
    return DD_OK;
}

HRESULT Surface::SetColorKey(DWORD dwFlags, LPDDCOLORKEY lpDDColorKey)
{
    if (auto hr = Fault("SetColorKey", name_)) return *hr;
    if (dwFlags != DDCKEY_SRCBLT) return DDERR_INVALIDPARAMS;
    hasSrcKey_ = lpDDColorKey != nullptr;
    srcKey_ = lpDDColorKey ? *lpDDColorKey : DDCOLORKEY{};
    return DD_OK;
}

HRESULT Surface::SetPalette(LPDIRECTDRAWPALETTE lpDDPalette)
{
    if (auto hr = Fault("SetPalette", name_)) return *hr;
    if (bits_ != 8) return DDERR_UNSUPPORTED;
    auto* palette = static_cast<Palette*>(lpDDPalette);
    // Taken before the old one is released, for the same reason as in SetClipper.
    if (palette) palette->AddRef();
    if (Palette* old = std::exchange(palette_, palette)) old->Release();
    // Taking the palette off the primary, by passing null, puts the default colours back on the
    // display.
    if (kind_ == Kind::Primary) plat::SetDisplayPalette(palette_ ? palette_->Entries() : kDefaultPalette);
    return DD_OK;
}

// Objects at the normal cooperative level keep their surfaces; only exclusive ones lose them.
void LoseEverySurface()
{
    for (auto& dd : g_objects)
        if (dd->Exclusive()) dd->LoseAll();
}

}  // namespace

void OnAppActivate(bool active)
{
    // Becoming active restores nothing by itself: surfaces stay lost until Restore is called on
    // them, which this flag now permits.
    g_appActive = active;
    if (!active) LoseEverySurface();
}

// Leaves g_appActive as it was, so with the application active the surfaces can be restored at
// once.
void LoseSurfaces() { LoseEverySurface(); }

void ResetForTests()
{
    // Destroys the objects whatever their reference counts, so interface pointers obtained earlier
    // must not be used or released after this.
    g_objects.clear();
    g_appActive = true;
    ForgetPresented();
}

LiveObjects CountLiveObjects()
{
    LiveObjects total;
    for (const auto& dd : g_objects) {
        // Each object counts itself as one directDraw along with what it owns, so the total is all
        // zeros once everything has been released.
        const LiveObjects c = dd->Count();
        total.directDraws += c.directDraws;
        total.surfaces += c.surfaces;
        total.palettes += c.palettes;
        total.clippers += c.clippers;
    }
    return total;
}

}  // namespace plat::ddraw

// Hands out the older interface with one reference; IDirectDraw4, through which the surfaces here
// are created, is reached by QueryInterface on it.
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
        // As in the other creation calls, room is made first so that nothing can fail after the
        // caller's pointer is set.
        g_objects.reserve(g_objects.size() + 1);
        auto dd = std::make_unique<DirectDraw>();
        *lplpDD = static_cast<IDirectDraw*>(dd.get());
        g_objects.push_back(std::move(dd));
    } catch (const std::bad_alloc&) {
        return DDERR_OUTOFMEMORY;
    }
    return DD_OK;
}
