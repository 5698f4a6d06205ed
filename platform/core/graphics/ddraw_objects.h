// The DirectDraw objects, declared once for the files that define their methods: ddraw.cpp (the
// DirectDraw object, palettes, clippers), surface.cpp (surfaces) and blit.cpp (Blt).
#pragma once

#include <ddraw.h>

#include "core/backend.h"
#include "core/graphics/damage.h"
#include "core/graphics/gdi.h"
#include "core/graphics/pixels.h"
#include "core/testing/testing.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plat::ddraw {

constexpr int kModeWidth = backend::kPictureWidth;
constexpr int kModeHeight = backend::kPictureHeight;
constexpr int kModeBits = 8;
constexpr DWORD kMaxSide = 16384;  // keeps pitch * height well inside size_t and int

inline const Palette256& kDefaultPalette = DefaultRamp();

// Rectangles in 64 bits: a RECT's LONG corners can be anything the caller passes.
struct Box {
    int64_t left = 0, top = 0, right = 0, bottom = 0;
    int64_t Width() const { return right - left; }
    int64_t Height() const { return bottom - top; }
    bool Empty() const { return right <= left || bottom <= top; }
    bool Within(int64_t w, int64_t h) const { return left >= 0 && top >= 0 && right <= w && bottom <= h; }
    bool operator==(const Box&) const = default;
};
inline Box ToBox(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }
inline Box Intersect(const Box& a, const Box& b)
{
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

class DirectDraw;
class Surface;
class Palette;
class Clipper;

// The application is active: lost surfaces can be restored (ddraw.cpp).
bool AppActive();

// An armed fault answers for the call, even with DD_OK, and the call does nothing.
std::optional<HRESULT> Fault(std::string_view operation, std::string_view subject = {});

// The one QueryInterface: the fault point (narrowed to `subject`), then `found`, the object as
// the interface asked for, or E_NOINTERFACE when it is null. `refs` is the object's count, null
// for an object with no interface beyond IUnknown, which says E_NOINTERFACE to every question.
HRESULT QueryInterfaceOf(std::string_view subject, void* found, ULONG* refs, LPVOID FAR* ppvObj);

class Palette final : public IDirectDrawPalette {
public:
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

// One write into a surface, kept so that the same write made again is known (compose.cpp): a
// copy from another surface's content as it was then, or a run of text.
struct Write {
    enum class Op : uint8_t { Copy, Text } op = Op::Copy;
    Box dst, clip, src;                // Copy: the boxes as Blt checked them
    Surface* from = nullptr;           // Copy
    uint64_t fromVersion = 0;          // Copy: which content of `from` (Take sets it)
    int64_t x = 0, y = 0;              // Text
    uint32_t ink = 0, paper = 0;       // Text
    bool opaque = true;                // Text
    uint8_t count = 0;                 // Text
    std::array<char, 64> chars{};      // Text

    static constexpr size_t kMaxChars = 64;
    bool operator==(const Write& o) const;
};

// What a surface's pixels are made of: the writes since one that covered it whole, in order.
struct WriteLog {
    static constexpr int kMax = 48;
    std::array<Write, kMax> writes;
    int count = 0;
    bool Full() const { return count == kMax; }
    bool operator==(const WriteLog& o) const { return count == o.count && std::equal(writes.begin(), writes.begin() + count, o.writes.begin()); }
};

class Surface final : public IDirectDrawSurface4, public SurfaceDCOwner {
public:
    Surface(DirectDraw& owner, Kind kind, std::string name, int width, int height, int bits)
        : owner_(owner), kind_(kind), name_(std::move(name)), width_(width), height_(height), bits_(bits),
          pitch_(((width * (bits / 8)) + 3) & ~3),
          pixels_(static_cast<size_t>(pitch_) * static_cast<size_t>(height)),
          tags_(static_cast<size_t>(height), FreshTag()),  // rows of zeros, all alike
          version_(NewVersion())
    {
    }
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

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
    void Lose()
    {
        Settle();
        lost_ = true;
    }

    // Writes are taken in order and may wait (compose.cpp): from a write that covers the surface
    // whole on, they are kept, and carried out only when something needs the pixels; a run of
    // them that is the one the pixels already came from is then not carried out at all.
    void Take(Write w);
    // What waits is carried out (or found done already): the pixels are as the writes say.
    void Settle();
    // The pixels are about to be read or changed other than by Take: they must be current, and
    // what was written from them must be carried out first.
    void TouchPixels() override;
    void TakeText(const TextRun& run) override;
    bool ReadsFrom(const Surface& s) const;

    // Lets go of what this surface holds on to before it is destroyed on its own; a DirectDraw
    // object that goes away as a whole skips this and drops everything together.
    void Detach(bool closeDC);

private:
    bool Busy() const { return locked_ || dc_ != nullptr; }
    HRESULT Swap(LPDIRECTDRAWSURFACE4 target, DWORD flags);  // Flip's own work, without the pace of a failure
    void FillDesc(DDSURFACEDESC2& desc) const;
    void Clear()
    {
        std::fill(pixels_.begin(), pixels_.end(), uint8_t{0});
        std::fill(tags_.begin(), tags_.end(), FreshTag());
    }
    // Rows [top, bottom) were written in ways not known here (through a lock or a DC).
    void Rewritten(int top, int bottom);
    void CloseDC();
    void CarryOut(const Write& w);   // into the pixels, now
    void DrawText(const TextRun& run);
    void ChangedOtherwise();         // by something that is not a Write: the log knows nothing
    static uint64_t NewVersion();
    static void SettleReadersOf(const Surface& s);  // every surface whose waiting writes read s

    DirectDraw& owner_;
    Kind kind_;
    std::string name_;
    int width_, height_, bits_, pitch_;
    std::vector<uint8_t> pixels_;
    std::vector<RowTag> tags_;  // one per row: what the row holds (core/damage.h)
    ULONG refs_ = 1;
    bool lost_ = false;
    bool locked_ = false;
    int lockTop_ = 0, lockBottom_ = 0;
    HDC dc_ = nullptr;
    Palette* palette_ = nullptr;
    Clipper* clipper_ = nullptr;
    Surface* back_ = nullptr;
    // Stands for what the pixels hold: changes with them, and goes with them at a flip.
    uint64_t version_;
    // Made at the first write that may wait: what the pixels came from, and what waits.
    struct Logs {
        WriteLog done;
        bool doneKnown = false;
        WriteLog waiting;
        bool waits = false;
    };
    std::unique_ptr<Logs> logs_;

    friend HRESULT CopyRect(Surface& dst, const Box& dstBox, const Box& clip, const Surface& src, const Box& srcBox);
};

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
    STDMETHOD(GetDisplayMode)(LPDDSURFACEDESC2 lpDDSurfaceDesc2) override;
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
        std::erase_if(v, [p](const std::unique_ptr<T>& e) { return e.get() == p; });
    }

    ULONG refs_ = 1;
    bool exclusive_ = false;
    bool modeSet_ = false;
    int offscreenMade_ = 0;
    Surface* primary_ = nullptr;
    std::vector<std::unique_ptr<Surface>> surfaces_;
    std::vector<std::unique_ptr<Palette>> palettes_;
    std::vector<std::unique_ptr<Clipper>> clippers_;
};

// Copies src's srcBox onto dst's dstBox (blit.cpp).
HRESULT CopyRect(Surface& dst, const Box& dstBox, const Box& clip, const Surface& src, const Box& srcBox);

// Writes wait to be carried out, to be recognised when made again (on unless a test says).
void KeepWrites(bool on);
bool KeepingWrites();
// Writes carried out and waiting writes found done already, since the last reset: for tests.
struct WriteCounts {
    uint64_t carriedOut = 0;
    uint64_t foundDone = 0;
};
WriteCounts& Counts();

}  // namespace plat::ddraw
