// GDI's objects: the handle table, bitmaps and device contexts, loading pictures, and single pixels.
// Handles index a table of slots with a generation count, so a stale or made-up handle is refused
// rather than followed. A handle is 32 bits wherever it runs, as Windows' own GDI handles are: a
// pointer of a 32-bit system (the browser's) holds all of it, and the generation wraps the same way
// everywhere.
#include <windows.h>

#include "core/codecs/bmp.h"
#include "core/graphics/colour_match.h"
#include "core/graphics/gdi.h"
#include "core/graphics/pixels.h"
#include "core/testing/testing.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace plat {
namespace gdi {
namespace {

// Hands out, resolves and retires handles for bitmaps and device contexts, and reaches pixels
// through them. Allocation takes a slot of the shared table and packs its kind, index and
// generation into the handle; Find later checks all three against the slot before anything is
// touched. Pixel calls turn a DC into a Canvas, laid over either the selected bitmap's image or a
// surface's memory, and colours become pixel values through the canvas's own table or the display
// matcher. A surface DC also gathers the range of rows drawn on, which is handed back when it is
// closed.
enum class Kind : uint8_t { None = 0, Bitmap = 1, MemoryDC = 2, SurfaceDC = 3, Stock = 4 };

constexpr int kKindBits = 4;
constexpr int kIndexBits = 12;
// 32 - 4 - 12 leaves 16 bits: 4096 slots, and generations 1 to 65535 before a slot's count wraps.
constexpr int kGenerationBits = 32 - kKindBits - kIndexBits;
constexpr uint32_t kMaxSlots = 1u << kIndexBits;
constexpr uint32_t kMaxGeneration = (1u << kGenerationBits) - 1;
constexpr int kStockCount = 20;  // WHITE_BRUSH .. DC_PEN
constexpr int kWhiteBrush = 0;
constexpr int kNoStockObject = 9;  // the one number in WHITE_BRUSH .. DC_PEN that names no stock object

struct BitmapObject {
    bmp::Image image;
    // Decides whether GetObjectA gives out the address of the pixels.
    bool dibSection = true;
    // Marks the shared default bitmap: it may sit in many DCs at once, so it is never marked
    // selected, and DeleteObject leaves it in place.
    bool stock = false;
    // Set while a memory DC holds the bitmap; it blocks both deletion and selection into a second
    // DC.
    bool selected = false;
};

// Holds room for either sort of object; `kind` says which one is live. The generation outlives the
// object, so the slot's next handle differs from its last.
struct Slot {
    uint32_t generation = 0;
    Kind kind = Kind::None;
    BitmapObject bitmap;
    DcObject dc;
};

struct State {
    std::vector<Slot> slots;
    std::vector<uint32_t> free;
    HGDIOBJ defaultBitmap = nullptr;

    State()
    {
        slots.reserve(64);
        free.reserve(64);
    }
};

State& S()
{
    static State state;
    return state;
}

// Generation 1, index 2, Bitmap gives 1 << 16 | 2 << 4 | 1 = 0x10021.
uintptr_t Encode(uint32_t generation, uint32_t index, Kind kind)
{
    return uintptr_t{generation << (kKindBits + kIndexBits) | index << kKindBits | static_cast<uint32_t>(kind)};
}

template <class H>
uintptr_t Raw(H handle)
{
    return reinterpret_cast<uintptr_t>(handle);
}

// The pointer leads into the slot vector, which Allocate may grow and move: look the handle up
// again after making an object rather than keep the pointer. A null handle carries kind None and
// so matches none of the kinds asked for.
Slot* Find(uintptr_t raw, Kind kind)
{
    if (raw > 0xFFFFFFFFu || static_cast<Kind>(raw & ((1u << kKindBits) - 1)) != kind) return nullptr;
    const uint32_t index = static_cast<uint32_t>(raw >> kKindBits) & (kMaxSlots - 1);
    const uintptr_t generation = raw >> (kKindBits + kIndexBits);
    State& s = S();
    // Generation 0 is kept for stock handles, which have no slot behind them.
    if (generation == 0 || index >= s.slots.size()) return nullptr;
    Slot& slot = s.slots[index];
    if (slot.kind != kind || slot.generation != generation) return nullptr;
    return &slot;
}

// Takes a slot for a new object; 0 when the table is full.
uintptr_t Allocate(Kind kind, Slot*& out)
{
    State& s = S();
    uint32_t index;
    // Released slots are used again before the table grows, the last one released first.
    if (!s.free.empty()) {
        index = s.free.back();
        s.free.pop_back();
    } else {
        if (s.slots.size() >= kMaxSlots) return 0;
        index = static_cast<uint32_t>(s.slots.size());
        s.slots.emplace_back();
        // Keep room to hand every slot back without allocating.
        if (s.free.capacity() < s.slots.capacity()) s.free.reserve(s.slots.capacity());
    }
    Slot& slot = s.slots[index];
    slot.kind = kind;
    // Generations are never 0, so no table handle looks like a stock one.
    if (++slot.generation > kMaxGeneration) slot.generation = 1;
    // Good only until the next Allocate, so callers fill the slot at once.
    out = &slot;
    return Encode(slot.generation, index, kind);
}

// Makes no check of its own: the caller must have found the handle first, or the index could enter
// the free list twice. Assigning empty objects drops the pixels, and the generation stays so that
// the next Allocate steps past the old handle.
void Release(uintptr_t raw)
{
    State& s = S();
    const uint32_t index = static_cast<uint32_t>(raw >> kKindBits) & (kMaxSlots - 1);
    Slot& slot = s.slots[index];
    slot.kind = Kind::None;
    slot.bitmap = BitmapObject{};
    slot.dc = DcObject{};
    s.free.push_back(index);
}

// The kind bits keep even stock object 0 from being a null handle: it encodes as 0x4, and object 5
// as 0x54.
HGDIOBJ StockHandle(int i) { return reinterpret_cast<HGDIOBJ>(Encode(0, static_cast<uint32_t>(i), Kind::Stock)); }

bool IsStock(uintptr_t raw)
{
    return static_cast<Kind>(raw & ((1u << kKindBits) - 1)) == Kind::Stock && (raw >> (kKindBits + kIndexBits)) == 0 &&
           (raw >> kKindBits) < static_cast<uintptr_t>(kStockCount) && (raw >> kKindBits) != kNoStockObject;
}

HGDIOBJ NewBitmap(bmp::Image image, bool dibSection, bool stock = false)
{
    Slot* slot = nullptr;
    const uintptr_t raw = Allocate(Kind::Bitmap, slot);
    // With the table full the image, already taken by value, is dropped with the call.
    if (raw == 0) return nullptr;
    slot->bitmap.image = std::move(image);
    slot->bitmap.dibSection = dibSection;
    slot->bitmap.stock = stock;
    return reinterpret_cast<HGDIOBJ>(raw);
}

// A device context of `kind` holding `dc`, with the white brush; null when the table is full.
HDC NewDC(Kind kind, DcObject dc)
{
    Slot* slot = nullptr;
    const uintptr_t raw = Allocate(kind, slot);
    if (raw == 0) return nullptr;
    slot->dc = dc;
    // Set after the copy, which would otherwise overwrite it with the caller's brush.
    slot->dc.brush = StockHandle(kWhiteBrush);
    return reinterpret_cast<HDC>(raw);
}

// The 1 x 1 monochrome bitmap every new memory DC starts with.
HGDIOBJ DefaultBitmap()
{
    State& s = S();
    // Made on first need and shared from then on; looking the handle up also covers the start,
    // when it is still null.
    if (Find(Raw(s.defaultBitmap), Kind::Bitmap) == nullptr) {
        bmp::Image one;
        one.width = one.height = 1;
        one.bitsPerPixel = 1;
        // One pixel of one bit still takes a row of 4 bytes, as DIB rows are padded to 32 bits.
        one.stride = 4;
        one.colours = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
        one.pixels.assign(4, 0);
        s.defaultBitmap = NewBitmap(std::move(one), false, true);
    }
    return s.defaultBitmap;
}

// The canvas borrows the image's pixels and colour table, so it must not outlive the bitmap.
Canvas CanvasOf(bmp::Image& image)
{
    Canvas c;
    c.width = image.width;
    c.height = image.height;
    c.bpp = image.bitsPerPixel;
    c.step = image.topDown ? image.stride : -static_cast<ptrdiff_t>(image.stride);
    // A bottom-up image stores its top row last. With height 3 and stride 8, row0 is at byte 16
    // and the step is -8, so Row(2) lands on byte 0.
    c.row0 = image.pixels.data() + (image.topDown ? 0 : static_cast<size_t>(image.height - 1) * image.stride);
    c.table = image.colours.empty() ? nullptr : image.colours.data();
    c.tableSize = static_cast<int>(image.colours.size());
    return c;
}

}  // namespace

DcObject* FindDC(HDC dc)
{
    if (Slot* s = Find(Raw(dc), Kind::MemoryDC)) return &s->dc;
    if (Slot* s = Find(Raw(dc), Kind::SurfaceDC)) return &s->dc;
    return nullptr;
}

std::optional<Canvas> CanvasOf(HDC dc)
{
    if (Slot* s = Find(Raw(dc), Kind::MemoryDC)) {
        Slot* b = Find(Raw(s->dc.bitmap), Kind::Bitmap);
        // A bitmap without pixels has no row0 to point at, so the DC counts as having no canvas.
        if (b == nullptr || b->bitmap.image.pixels.empty()) return std::nullopt;
        return CanvasOf(b->bitmap.image);
    }
    if (Slot* s = Find(Raw(dc), Kind::SurfaceDC)) {
        // Whatever the caller does with the pixels, they must be the surface's as of now.
        if (s->dc.owner) s->dc.owner->TouchPixels();
        // The table stays null here, which makes an 8-bit surface take its colours from the
        // display palette.
        const PixelView& v = s->dc.view;
        Canvas c;
        c.row0 = v.bits;
        c.step = v.pitch;
        c.width = v.width;
        c.height = v.height;
        c.bpp = v.bitsPerPixel;
        return c;
    }
    return std::nullopt;
}

uint32_t TableColour(const Canvas& c, uint32_t index)
{
    if (c.table == nullptr) return PaletteColour(TheDisplayMatcher().Palette()[index & 0xFF]);
    // A colour table may be shorter than the depth allows; an index past its end reads as black.
    return static_cast<int>(index) < c.tableSize ? RgbOf(c.table[index]) : 0;
}

// Does not check the position: callers test Inside first.
uint32_t ColourAt(const Canvas& c, int x, int y)
{
    const uint32_t value = ReadPixel(c.Row(y), x, c.bpp);
    return c.Indexed() ? TableColour(c, value) : value;
}

uint32_t ValueFor(const Canvas& c, uint32_t rgb)
{
    if (!c.Indexed()) return rgb;
    if (c.table == nullptr) return TheDisplayMatcher().Match(rgb);
    return NearestIndex(c.tableSize, rgb, [&](int i) { return RgbOf(c.table[i]); });
}

void PutValue(const Canvas& c, int x, int y, uint32_t value)
{
    WritePixel(c.Row(y), x, c.bpp, value);
}

// Rows are half-open, [top, bottom). Memory DCs are passed over, since only a surface needs to
// hear of its rows.
void NoteDrawn(HDC dc, int top, int bottom)
{
    Slot* slot = Find(Raw(dc), Kind::SurfaceDC);
    if (slot == nullptr || top >= bottom) return;
    backend::Rows& d = slot->dc.drawn;
    // Keeps one range spanning all the drawing: rows 10 to 12, then 40 to 41, become 10 to 41,
    // with the untouched rows between included.
    d = d.Empty() ? backend::Rows{top, bottom} : backend::Rows{std::min(d.top, top), std::max(d.bottom, bottom)};
}

}  // namespace gdi

using namespace gdi;

HDC OpenSurfaceDC(const PixelView& view, SurfaceDCOwner* owner)
{
    if (view.bits == nullptr || view.width <= 0 || view.height <= 0 || (view.bitsPerPixel != 8 && view.bitsPerPixel != 32))
        return nullptr;
    DcObject dc;
    dc.view = view;
    dc.owner = owner;
    return NewDC(Kind::SurfaceDC, dc);
}

backend::Rows CloseSurfaceDC(HDC dc)
{
    Slot* slot = Find(Raw(dc), Kind::SurfaceDC);
    if (slot == nullptr) return {};
    // Copied out before Release, which resets the slot's DC and its rows with it.
    const backend::Rows drawn = slot->dc.drawn;
    Release(Raw(dc));
    return drawn;
}

}  // namespace plat

using namespace plat;
using namespace plat::gdi;

HGDIOBJ WINAPI GetStockObject(int i)
{
    // An armed fault answers first, and its number is returned as the handle itself.
    if (auto f = InjectedFault("GetStockObject")) return reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(*f));
    if (i < 0 || i >= kStockCount || i == kNoStockObject) return NULL;
    return StockHandle(i);
}

HANDLE WINAPI LoadImageA(HINSTANCE, LPCSTR name, UINT type, int cx, int cy, UINT fuLoad)
{
    // A resource number travels in the pointer's own bits, so such a name must not be read as a
    // string, not even for the fault's subject.
    const bool named = name != NULL && !IS_INTRESOURCE(name);
    if (auto f = InjectedFault("LoadImageA", named ? std::string_view(name) : std::string_view()))
        return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(*f));
    // Only files: the game ships its pictures as files, and reads a bitmap resource only for its
    // colour table (FindResourceA).
    if (type != IMAGE_BITMAP || !named || !(fuLoad & LR_LOADFROMFILE)) return NULL;
    if (cx < 0 || cy < 0 || cx > bmp::kMaxDimension || cy > bmp::kMaxDimension) return NULL;
    auto image = bmp::DecodeFile(name);
    if (!image) return NULL;
    // Zero means the picture's own length, side by side: 0 x 100 asked of a 64 x 50 picture gives
    // 64 x 100, so the shape is not kept.
    const int width = cx != 0 ? cx : image->width;
    const int height = cy != 0 ? cy : image->height;
    if (width != image->width || height != image->height) {
        image = bmp::Scaled(*image, width, height);
        if (!image) return NULL;
    }
    return NewBitmap(std::move(*image), (fuLoad & LR_CREATEDIBSECTION) != 0);
}

int WINAPI GetObjectA(HANDLE h, int c, LPVOID pv)
{
    if (auto f = InjectedFault("GetObjectA")) return static_cast<int>(*f);
    Slot* slot = Find(Raw(h), Kind::Bitmap);
    if (slot == nullptr) return 0;
    // Without a buffer the call only tells the size one needs.
    if (pv == NULL) return static_cast<int>(sizeof(BITMAP));
    if (c < static_cast<int>(sizeof(BITMAP))) return 0;
    bmp::Image& image = slot->bitmap.image;
    BITMAP bm{};
    bm.bmType = 0;
    bm.bmWidth = image.width;
    bm.bmHeight = image.height;
    bm.bmWidthBytes = image.stride;
    bm.bmPlanes = 1;
    bm.bmBitsPixel = static_cast<WORD>(image.bitsPerPixel);
    // Points straight at the bitmap's own pixels, so it goes stale when the bitmap is deleted.
    bm.bmBits = slot->bitmap.dibSection ? image.pixels.data() : nullptr;
    std::memcpy(pv, &bm, sizeof bm);
    return static_cast<int>(sizeof(BITMAP));
}

BOOL WINAPI DeleteObject(HGDIOBJ ho)
{
    if (auto f = InjectedFault("DeleteObject")) return static_cast<BOOL>(*f);
    if (IsStock(Raw(ho))) return TRUE;  // stock objects outlive every call to delete them
    Slot* slot = Find(Raw(ho), Kind::Bitmap);
    if (slot == nullptr) return FALSE;
    // Reported as deleted but kept, because new memory DCs go on starting with it.
    if (slot->bitmap.stock) return TRUE;
    // Still selected into a DC: refused, so the DC never draws into freed memory.
    if (slot->bitmap.selected) return FALSE;
    Release(Raw(ho));
    return TRUE;
}

HDC WINAPI CreateCompatibleDC(HDC hdc)
{
    if (auto f = InjectedFault("CreateCompatibleDC")) return reinterpret_cast<HDC>(static_cast<uintptr_t>(*f));
    // The given DC only has to be valid; nothing is taken over from it.
    if (hdc != NULL && FindDC(hdc) == nullptr) return NULL;
    HGDIOBJ initial = DefaultBitmap();
    if (initial == nullptr) return NULL;
    DcObject dc;
    dc.bitmap = initial;
    return NewDC(Kind::MemoryDC, dc);
}

HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h)
{
    if (auto f = InjectedFault("SelectObject")) return reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(*f));
    DcObject* dc = FindDC(hdc);
    if (dc == nullptr) return NULL;
    if (IsStock(Raw(h))) {
        HGDIOBJ previous = dc->brush;
        dc->brush = h;
        return previous;
    }
    Slot* incoming = Find(Raw(h), Kind::Bitmap);
    // Bitmaps go only into memory DCs, and into one at a time.
    if (incoming == nullptr || Find(Raw(hdc), Kind::MemoryDC) == nullptr) return NULL;
    // Must come before the test below: a bitmap already in this DC is marked selected and would be
    // refused as if another DC held it.
    if (dc->bitmap == h) return h;
    if (incoming->bitmap.selected) return NULL;
    HGDIOBJ previous = dc->bitmap;
    // The mark moves from the old bitmap to the new one, so the old can be deleted or selected
    // elsewhere as soon as this returns.
    if (Slot* old = Find(Raw(previous), Kind::Bitmap); old != nullptr && !old->bitmap.stock) old->bitmap.selected = false;
    if (!incoming->bitmap.stock) incoming->bitmap.selected = true;
    dc->bitmap = h;
    return previous;
}

BOOL WINAPI DeleteDC(HDC hdc)
{
    if (auto f = InjectedFault("DeleteDC")) return static_cast<BOOL>(*f);
    // Surface DCs are not found here; they end through CloseSurfaceDC, which reports their rows.
    Slot* slot = Find(Raw(hdc), Kind::MemoryDC);
    if (slot == nullptr) return FALSE;
    // The bitmap outlives the DC, and must lose its mark or it could never be deleted.
    if (Slot* b = Find(Raw(slot->dc.bitmap), Kind::Bitmap); b != nullptr && !b->bitmap.stock) b->bitmap.selected = false;
    Release(Raw(hdc));
    return TRUE;
}

COLORREF WINAPI GetPixel(HDC hdc, int x, int y)
{
    if (auto f = InjectedFault("GetPixel")) return static_cast<COLORREF>(*f);
    auto c = CanvasOf(hdc);
    if (!c || !c->Inside(x, y)) return CLR_INVALID;
    return ColorRefOf(ColourAt(*c, x, y));
}

COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color)
{
    if (auto f = InjectedFault("SetPixel")) return static_cast<COLORREF>(*f);
    auto c = CanvasOf(hdc);
    if (!c || !c->Inside(x, y)) return CLR_INVALID;
    // The mask drops the top byte of the COLORREF, leaving the three colour bytes.
    PutValue(*c, x, y, ValueFor(*c, RgbOf(color & 0x00FFFFFFu)));
    NoteDrawn(hdc, y, y + 1);
    // Read back rather than echoed: an indexed canvas holds the nearest colour it has, which may
    // not be the one asked for.
    return ColorRefOf(ColourAt(*c, x, y));
}
