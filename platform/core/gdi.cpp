// GDI: bitmaps, device contexts, stretching copies, pixels and text, over DIB memory and over
// DirectDraw surface memory. Handles index a table of slots with a generation count, so a stale or
// made-up handle is refused rather than followed.
#include <windows.h>

#include "core/bmp.h"
#include "core/expand.h"
#include "core/testing.h"
#include "core/font8x16.h"
#include "core/pixels.h"
#include "core/surface_dc.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

namespace plat {

namespace {

// The value is stored in the low bits of each handle. None is 0, so a null handle never matches
// the kind of a live object.
enum class Kind : uint8_t { None = 0, Bitmap = 1, MemoryDC = 2, SurfaceDC = 3, Stock = 4 };

// A handle holds the kind in its low 4 bits, the slot index in the next 20 and the generation
// above them. A bitmap in slot 5 with generation 3 is 3 << 24 | 5 << 4 | 1, or 0x03000051.
constexpr int kKindBits = 4;
constexpr int kIndexBits = 20;
constexpr uint32_t kMaxSlots = 1u << kIndexBits;
constexpr int kStockCount = 20;  // WHITE_BRUSH .. DC_PEN
constexpr int kWhiteBrush = 0;

uint32_t Distance(uint32_t a, uint32_t b)
{
    // Each channel differs by at most 255, so the sum is at most 3 * 255 * 255 = 195075 and cannot
    // overflow an int.
    const int dr = static_cast<int>(a >> 16 & 0xFF) - static_cast<int>(b >> 16 & 0xFF);
    const int dg = static_cast<int>(a >> 8 & 0xFF) - static_cast<int>(b >> 8 & 0xFF);
    const int db = static_cast<int>(a & 0xFF) - static_cast<int>(b & 0xFF);
    return static_cast<uint32_t>(dr * dr + dg * dg + db * db);
}

// Nearest entry by squared RGB distance, the lowest index among equals.
template <class ColourAt>
uint8_t NearestIndex(int count, uint32_t rgb, ColourAt colourAt)
{
    // The start value is above any real distance, so the first entry is always taken. The loop
    // ends early on an exact match, and a count of 0 gives index 0.
    uint32_t best = UINT32_MAX;
    int bestIndex = 0;
    for (int i = 0; i < count && best != 0; ++i) {
        const uint32_t d = Distance(colourAt(i), rgb);
        if (d < best) best = d, bestIndex = i;
    }
    return static_cast<uint8_t>(bestIndex);
}

// Matches colours to the display palette. Colour space is cut into 16 x 16 x 16 boxes; the first
// colour that falls in a box lists the few entries that can be nearest to anything in it, so a
// search looks at those only. Results are cached by colour too. Both are dropped when the
// palette changes, cheaply, by a generation count.
class DisplayMatcher {
public:
    DisplayMatcher() : palette_(DefaultRamp()) {}

    std::span<const PALETTEENTRY, 256> Palette() const { return palette_; }

    void SetPalette(std::span<const PALETTEENTRY, 256> entries)
    {
        bool same = true;
        // Setting an equal palette again must not throw the caches away. The flags are compared
        // too, so that Palette() hands back exactly what was set last.
        for (size_t i = 0; i < 256 && same; ++i)
            same = PaletteColour(entries[i]) == PaletteColour(palette_[i]) && entries[i].peFlags == palette_[i].peFlags;
        if (same) return;
        std::copy(entries.begin(), entries.end(), palette_.begin());
        // The generation has only 8 bits in a cache key and in boxGeneration_. After 255 it would
        // come round to values still held by old entries, so both tables are wiped and counting
        // restarts at 1. Wiped entries carry generation 0, which is never current.
        if (++generation_ == kGenerations) {
            keys_.fill(0);
            boxGeneration_.fill(0);
            generation_ = 1;
        }
        // Every box list in the pool is now out of date, so the space is reused from the start.
        // Each box is built at most once per generation and lists at most 256 entries, so kBoxes *
        // 256 bytes can never overflow.
        poolUsed_ = 0;
    }

    uint8_t Match(uint32_t rgb)
    {
        // A multiplicative hash whose top 18 bits choose one of 262144 slots. The key holds the
        // whole colour, so two colours sharing a slot only evict each other and never return the
        // wrong index. The colour must leave its top byte clear, because the generation goes
        // there.
        const uint32_t slot = (rgb * 2654435761u) >> (32 - kCacheBits);
        const uint32_t key = rgb | generation_ << 24;
        if (keys_[slot] == key) return values_[slot];
        const uint8_t index = Search(rgb);
        keys_[slot] = key;
        values_[slot] = index;
        return index;
    }

private:
    static constexpr int kCacheBits = 18;
    static constexpr uint32_t kGenerations = 256;  // generation 0 never matches
    static constexpr int kBoxShift = 4;
    static constexpr int kBoxes = 1 << (3 * (8 - kBoxShift));

    static int Channel(uint32_t rgb, int shift) { return static_cast<int>(rgb >> shift & 0xFF); }

    // Entries that can be nearest to some colour of the box, in index order.
    void BuildBox(int box)
    {
        // The box number holds the top 4 bits of red, green and blue, and each box spans 16 values
        // per channel. Box 0x135 covers red 16 to 31, green 48 to 63 and blue 80 to 95.
        const int lo[3] = {(box >> 8 & 15) << kBoxShift, (box >> 4 & 15) << kBoxShift, (box & 15) << kBoxShift};
        const int hi[3] = {lo[0] + 15, lo[1] + 15, lo[2] + 15};
        std::array<int, 256> nearDistance;
        int bound = INT32_MAX;
        for (int i = 0; i < 256; ++i) {
            const int c[3] = {palette_[i].peRed, palette_[i].peGreen, palette_[i].peBlue};
            int dmin = 0, dmax = 0;
            for (int k = 0; k < 3; ++k) {
                const int below = lo[k] - c[k], above = c[k] - hi[k];
                // The gap is 0 when the entry's channel lies within the box, otherwise the
                // distance to the nearer face. Summed squares give the distance to the closest
                // point of the box, and those of `far` the distance to its farthest corner.
                const int gap = below > 0 ? below : (above > 0 ? above : 0);
                const int far = std::max(c[k] - lo[k], hi[k] - c[k]);
                dmin += gap * gap;
                dmax += far * far;
            }
            nearDistance[i] = dmin;
            // Whatever the colour in the box, some entry is within the smallest farthest-corner
            // distance. An entry whose closest point is beyond that can never win. For box 0,
            // black gives a bound of 3 * 15 * 15 = 675; red 40 stays at 25 * 25 = 625, while red
            // 48 drops out at 33 * 33 = 1089.
            bound = std::min(bound, dmax);
        }
        boxStart_[box] = poolUsed_;
        for (int i = 0; i < 256; ++i)
            if (nearDistance[i] <= bound) pool_[poolUsed_++] = static_cast<uint8_t>(i);
        // Sixteen bits, because a box can list all 256 entries, one more than a byte can count.
        boxCount_[box] = static_cast<uint16_t>(poolUsed_ - boxStart_[box]);
        boxGeneration_[box] = static_cast<uint8_t>(generation_);
    }

    uint8_t Search(uint32_t rgb)
    {
        const int r = Channel(rgb, 16), g = Channel(rgb, 8), b = Channel(rgb, 0);
        // The high 4 bits of each channel are packed together, so 0x123456 falls in box 0x135.
        const int box = (r >> kBoxShift) << 8 | (g >> kBoxShift) << 4 | (b >> kBoxShift);
        // Boxes are built on first use after a palette change, so a palette that is set but hardly
        // used costs little. The list is never empty, since the entry that set the bound also
        // passes it.
        if (boxGeneration_[box] != generation_) BuildBox(box);
        int best = INT32_MAX;
        uint8_t bestIndex = 0;
        const uint8_t* candidates = pool_.data() + boxStart_[box];
        for (int n = 0; n < boxCount_[box]; ++n) {
            const PALETTEENTRY& e = palette_[candidates[n]];
            const int dr = e.peRed - r, dg = e.peGreen - g, db = e.peBlue - b;
            const int d = dr * dr + dg * dg + db * db;
            if (d < best) best = d, bestIndex = candidates[n];  // strict: the lowest index wins a tie
        }
        return bestIndex;
    }

    std::array<PALETTEENTRY, 256> palette_;
    uint32_t generation_ = 1;
    // The caches and the pool together take more than two megabytes, so a matcher belongs in
    // static storage, as in State, and not on the stack.
    std::array<uint32_t, 1u << kCacheBits> keys_{};
    std::array<uint8_t, 1u << kCacheBits> values_{};
    std::array<uint8_t, kBoxes> boxGeneration_{};
    std::array<uint32_t, kBoxes> boxStart_{};
    std::array<uint16_t, kBoxes> boxCount_{};
    std::array<uint8_t, kBoxes * 256> pool_{};
    uint32_t poolUsed_ = 0;
};

// Where a device context's pixels are: rows `step` bytes apart (negative for bottom-up DIBs).
struct Canvas {
    // Points at the top row of the picture whatever the storage order, so Row(y) counts downwards
    // for both top-down and bottom-up images. The canvas owns nothing and is good only while the
    // pixels and the colour table stay where they are.
    uint8_t* row0 = nullptr;
    ptrdiff_t step = 0;
    int width = 0;
    int height = 0;
    int bpp = 8;
    const RGBQUAD* table = nullptr;  // indexed DIB; the display palette when null and bpp is 8
    int tableSize = 0;

    uint8_t* Row(int y) const { return row0 + step * y; }
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    bool Indexed() const { return bpp <= 8; }
};

// `selected` is true while a memory DC holds the bitmap, and blocks both deletion and a second
// selection. Stock bitmaps never set it, so many DCs can share one. `dibSection` decides whether
// GetObjectA reveals the pixel pointer.
struct BitmapObject {
    bmp::Image image;
    bool dibSection = true;
    bool stock = false;
    bool selected = false;
};

struct DcObject {
    HGDIOBJ bitmap = nullptr;  // memory DC
    PixelView view;            // surface DC
    HGDIOBJ brush = nullptr;
    COLORREF background = RGB(255, 255, 255);
    COLORREF text = RGB(0, 0, 0);
    int bkMode = OPAQUE;
};

struct Slot {
    // Survives Release and goes up on the next Allocate, which is what makes handles to the slot's
    // former object go stale.
    uint32_t generation = 0;
    Kind kind = Kind::None;
    BitmapObject bitmap;
    DcObject dc;
};

struct State {
    std::vector<Slot> slots;
    std::vector<uint32_t> free;
    DisplayMatcher matcher;
    HGDIOBJ defaultBitmap = nullptr;
    std::vector<int> columns;  // scratch for StretchBlt, grown only

    State()
    {
        slots.reserve(64);
        free.reserve(64);
        columns.reserve(1024);
    }
};

State& S()
{
    static State state;
    return state;
}

uintptr_t Encode(uint32_t generation, uint32_t index, Kind kind)
{
    return static_cast<uintptr_t>(generation) << (kKindBits + kIndexBits) | static_cast<uintptr_t>(index) << kKindBits |
           static_cast<uintptr_t>(kind);
}

template <class H>
uintptr_t Raw(H handle)
{
    return reinterpret_cast<uintptr_t>(handle);
}

// Returns null unless the kind, index and generation all agree with the slot. Generation 0 is
// refused because it belongs to stock handles. The pointer lasts only until the next Allocate,
// which may grow the vector and move every slot.
Slot* Find(uintptr_t raw, Kind kind)
{
    if (static_cast<Kind>(raw & ((1u << kKindBits) - 1)) != kind) return nullptr;
    const uint32_t index = static_cast<uint32_t>(raw >> kKindBits) & (kMaxSlots - 1);
    const uintptr_t generation = raw >> (kKindBits + kIndexBits);
    State& s = S();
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
    if (++slot.generation >= (1u << 30)) slot.generation = 1;
    out = &slot;
    return Encode(slot.generation, index, kind);
}

// The handle must already have passed Find, as nothing is checked here. Resetting the objects
// frees the pixels, and the push cannot allocate because Allocate keeps the free list's capacity
// level with the table.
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

// Stock handles use no slot: generation 0, the object's number as the index, and the Stock kind.
// The kind bits keep the handle for number 0 from being null.
HGDIOBJ StockHandle(int i) { return reinterpret_cast<HGDIOBJ>(Encode(0, static_cast<uint32_t>(i), Kind::Stock)); }

bool IsStock(uintptr_t raw)
{
    // Accepts exactly the handles that GetStockObject can give out. Number 9 is a gap in the
    // Windows numbering of stock objects.
    return static_cast<Kind>(raw & ((1u << kKindBits) - 1)) == Kind::Stock && (raw >> (kKindBits + kIndexBits)) == 0 &&
           (raw >> kKindBits) < static_cast<uintptr_t>(kStockCount) && (raw >> kKindBits) != 9;
}

HGDIOBJ NewBitmap(bmp::Image image, bool dibSection, bool stock = false)
{
    Slot* slot = nullptr;
    const uintptr_t raw = Allocate(Kind::Bitmap, slot);
    if (raw == 0) return nullptr;
    slot->bitmap.image = std::move(image);
    slot->bitmap.dibSection = dibSection;
    slot->bitmap.stock = stock;
    return reinterpret_cast<HGDIOBJ>(raw);
}

// The 1 x 1 monochrome bitmap every new memory DC starts with.
HGDIOBJ DefaultBitmap()
{
    State& s = S();
    // Made on first need and then shared. The stock flag keeps DeleteObject from destroying it and
    // lets any number of memory DCs hold it at once.
    if (Find(Raw(s.defaultBitmap), Kind::Bitmap) == nullptr) {
        bmp::Image one;
        one.width = one.height = 1;
        one.bitsPerPixel = 1;
        // DIB rows are padded to a multiple of 4 bytes, so even a single 1-bit pixel takes 4.
        one.stride = 4;
        one.colours = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
        one.pixels.assign(4, 0);
        s.defaultBitmap = NewBitmap(std::move(one), false, true);
    }
    return s.defaultBitmap;
}

DcObject* FindDC(HDC dc)
{
    if (Slot* s = Find(Raw(dc), Kind::MemoryDC)) return &s->dc;
    if (Slot* s = Find(Raw(dc), Kind::SurfaceDC)) return &s->dc;
    return nullptr;
}

Canvas CanvasOf(bmp::Image& image)
{
    Canvas c;
    c.width = image.width;
    c.height = image.height;
    c.bpp = image.bitsPerPixel;
    // Bottom-up images store the last row first. With height 3 and stride 8, row0 is at byte 16
    // and the step is -8, so row 2 is at byte 0.
    c.step = image.topDown ? image.stride : -static_cast<ptrdiff_t>(image.stride);
    c.row0 = image.pixels.data() + (image.topDown ? 0 : static_cast<size_t>(image.height - 1) * image.stride);
    c.table = image.colours.empty() ? nullptr : image.colours.data();
    c.tableSize = static_cast<int>(image.colours.size());
    return c;
}

// Gives no canvas for a stale handle or a bitmap without pixels, and callers must treat that as
// failure. A surface canvas leaves `table` null, which makes its 8-bit pixels go through the
// display palette.
std::optional<Canvas> CanvasOf(HDC dc)
{
    if (Slot* s = Find(Raw(dc), Kind::MemoryDC)) {
        Slot* b = Find(Raw(s->dc.bitmap), Kind::Bitmap);
        if (b == nullptr || b->bitmap.image.pixels.empty()) return std::nullopt;
        return CanvasOf(b->bitmap.image);
    }
    if (Slot* s = Find(Raw(dc), Kind::SurfaceDC)) {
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
    if (c.table == nullptr) return PaletteColour(S().matcher.Palette()[index & 0xFF]);
    // A pixel may hold an index past the end of a short colour table; it reads as black rather
    // than beyond the table.
    return static_cast<int>(index) < c.tableSize ? RgbOf(c.table[index]) : 0;
}

uint32_t ColourAt(const Canvas& c, int x, int y)
{
    const uint32_t value = ReadPixel(c.Row(y), x, c.bpp);
    return c.Indexed() ? TableColour(c, value) : value;
}

// The value that stands for `rgb` in a canvas: an index for indexed ones, the colour otherwise.
uint32_t ValueFor(const Canvas& c, uint32_t rgb)
{
    // Direct-colour canvases take the colour as it is. 8-bit surfaces go through the cached
    // display matcher, while a bitmap with its own table is searched entry by entry on each call,
    // so callers with many pixels should look colours up once.
    if (!c.Indexed()) return rgb;
    if (c.table == nullptr) return S().matcher.Match(rgb);
    return NearestIndex(c.tableSize, rgb, [&](int i) { return RgbOf(c.table[i]); });
}

void PutValue(const Canvas& c, int x, int y, uint32_t value)
{
    WritePixel(c.Row(y), x, c.bpp, value);
}

// One destination row span after another; `columns` holds the source column of each destination
// pixel (or -1 where it falls outside the source).
struct Span2D {
    int dstX0, dstX1;  // destination columns written
    int dstY0, dstY1;
    int64_t x, w, sx, sw;  // normalised, w and sw positive
    int64_t y, h, sy, sh;
    bool flipX, flipY;
};

template <int SB, int DB, class Map>
void CopyRows(const Canvas& dst, const Canvas& src, const Span2D& a, const int* columns, Map map)
{
    // Works backwards from each destination pixel to its source pixel, so enlarging leaves no
    // holes. The depths are template parameters, which settles the pixel access at compile time,
    // and `map` turns a source value into a destination value.
    for (int dy = a.dstY0; dy < a.dstY1; ++dy) {
        // Measured from the unclipped edge, so clipping hides rows without shifting or rescaling
        // the rest.
        const int64_t i = dy - a.y;
        int64_t j = NearestSource(i, a.sh, a.h);
        if (a.flipY) j = a.sh - 1 - j;
        const int64_t sy = a.sy + j;
        // Destination rows that map outside the source keep their old pixels, as columns marked -1
        // do below.
        if (sy < 0 || sy >= src.height) continue;
        const uint8_t* in = src.Row(static_cast<int>(sy));
        uint8_t* out = dst.Row(dy);
        for (int dx = a.dstX0; dx < a.dstX1; ++dx) {
            const int sx = columns[dx - a.dstX0];
            if (sx < 0) continue;
            WritePixel<DB>(out, dx, map(ReadPixel<SB>(in, sx)));
        }
    }
}

}  // namespace

HDC OpenSurfaceDC(const PixelView& view)
{
    // The DC keeps only the view, not a copy of the pixels, so it must be closed before the
    // surface memory goes away.
    if (view.bits == nullptr || view.width <= 0 || view.height <= 0 || (view.bitsPerPixel != 8 && view.bitsPerPixel != 32))
        return nullptr;
    Slot* slot = nullptr;
    const uintptr_t raw = Allocate(Kind::SurfaceDC, slot);
    if (raw == 0) return nullptr;
    slot->dc.view = view;
    slot->dc.brush = StockHandle(kWhiteBrush);
    return reinterpret_cast<HDC>(raw);
}

void CloseSurfaceDC(HDC dc)
{
    // Only surface DCs are closed here, and DeleteDC accepts only memory DCs, so neither can
    // release the other's. A second close finds a stale handle and does nothing.
    if (Find(Raw(dc), Kind::SurfaceDC) != nullptr) Release(Raw(dc));
}

void SetDisplayPalette(std::span<const PALETTEENTRY, 256> entries) { S().matcher.SetPalette(entries); }

std::span<const PALETTEENTRY, 256> DisplayPalette() { return S().matcher.Palette(); }

}  // namespace plat

using namespace plat;

// Like the other entry points below, this asks InjectedFault before it touches any state, so an
// armed fault replaces the whole call.
HGDIOBJ WINAPI GetStockObject(int i)
{
    if (auto f = InjectedFault("GetStockObject")) return reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(*f));
    if (i < 0 || i >= kStockCount || i == 9) return NULL;
    return StockHandle(i);
}

HANDLE WINAPI LoadImageA(HINSTANCE, LPCSTR name, UINT type, int cx, int cy, UINT fuLoad)
{
    // A resource number can be passed in place of the name pointer. It must be ruled out before
    // the pointer is read as a string.
    const bool named = name != NULL && !IS_INTRESOURCE(name);
    if (auto f = InjectedFault("LoadImageA", named ? std::string_view(name) : std::string_view()))
        return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(*f));
    // The program carries no bitmap resources, so only files can be loaded.
    if (type != IMAGE_BITMAP || !named || !(fuLoad & LR_LOADFROMFILE)) return NULL;
    if (cx < 0 || cy < 0 || cx > bmp::kMaxDimension || cy > bmp::kMaxDimension) return NULL;
    auto image = bmp::DecodeFile(name);
    if (!image) return NULL;
    // A size of 0 takes the file's own, for each axis separately: asking for 100 by 0 of a 320 x
    // 200 file gives 100 x 200.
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
    // A null buffer asks for the size needed; a buffer that is too small gets nothing and 0.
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
    // Points at the first stored row, which is the bottom of the picture in a bottom-up image. The
    // memory belongs to the bitmap and goes when it is deleted.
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
    // The shared default bitmap reports success but stays, since other memory DCs may still hold
    // it.
    if (slot->bitmap.stock) return TRUE;
    // Still selected into a DC: refused, so the DC never draws into freed memory.
    if (slot->bitmap.selected) return FALSE;
    Release(Raw(ho));
    return TRUE;
}

HDC WINAPI CreateCompatibleDC(HDC hdc)
{
    if (auto f = InjectedFault("CreateCompatibleDC")) return reinterpret_cast<HDC>(static_cast<uintptr_t>(*f));
    // The given DC is only checked; nothing is copied from it, and null is accepted.
    if (hdc != NULL && FindDC(hdc) == nullptr) return NULL;
    // Must come before Allocate below: it may take a slot itself, and growing the table would
    // leave `slot` pointing at freed memory.
    HGDIOBJ initial = DefaultBitmap();
    if (initial == nullptr) return NULL;
    Slot* slot = nullptr;
    const uintptr_t raw = Allocate(Kind::MemoryDC, slot);
    if (raw == 0) return NULL;
    slot->dc.bitmap = initial;
    slot->dc.brush = StockHandle(kWhiteBrush);
    return reinterpret_cast<HDC>(raw);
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
    // Has to precede the next test, because a bitmap already in this DC is marked selected and
    // would be refused.
    if (dc->bitmap == h) return h;
    if (incoming->bitmap.selected) return NULL;
    HGDIOBJ previous = dc->bitmap;
    // The outgoing bitmap becomes free to delete or to select elsewhere. The stock bitmap is never
    // marked, as several DCs hold it at the same time.
    if (Slot* old = Find(Raw(previous), Kind::Bitmap); old != nullptr && !old->bitmap.stock) old->bitmap.selected = false;
    if (!incoming->bitmap.stock) incoming->bitmap.selected = true;
    dc->bitmap = h;
    return previous;
}

BOOL WINAPI DeleteDC(HDC hdc)
{
    if (auto f = InjectedFault("DeleteDC")) return static_cast<BOOL>(*f);
    Slot* slot = Find(Raw(hdc), Kind::MemoryDC);
    if (slot == nullptr) return FALSE;
    // Without this the bitmap would stay marked as selected for good, and DeleteObject would
    // refuse it from then on.
    if (Slot* b = Find(Raw(slot->dc.bitmap), Kind::Bitmap); b != nullptr && !b->bitmap.stock) b->bitmap.selected = false;
    Release(Raw(hdc));
    return TRUE;
}

BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc,
                       int wSrc, int hSrc, DWORD rop)
{
    if (auto f = InjectedFault("StretchBlt")) return static_cast<BOOL>(*f);
    if (rop != SRCCOPY) return FALSE;
    auto dst = CanvasOf(hdcDest);
    auto src = CanvasOf(hdcSrc);
    if (!dst || !src) return FALSE;
    // The order matters: an empty destination succeeds without drawing even when the source is
    // empty too, whereas an empty source alone is an error.
    if (wDest == 0 || hDest == 0) return TRUE;
    if (wSrc == 0 || hSrc == 0) return FALSE;

    // Negative extents mirror; normalise to positive extents and a flip.
    Span2D a{};
    // Held in 64 bits so that adding an extent to a position, or negating the most negative int,
    // cannot overflow.
    a.x = xDest, a.w = wDest, a.sx = xSrc, a.sw = wSrc;
    a.y = yDest, a.h = hDest, a.sy = ySrc, a.sh = hSrc;
    // Two negative extents cancel out, so only differing signs mirror. The sign is then removed by
    // moving the start: x 10 with width -4 becomes x 6 with width 4, covering columns 6 to 9. The
    // flips must be worked out first, while the signs are still there.
    a.flipX = (a.w < 0) != (a.sw < 0);
    a.flipY = (a.h < 0) != (a.sh < 0);
    if (a.w < 0) a.x += a.w, a.w = -a.w;
    if (a.sw < 0) a.sx += a.sw, a.sw = -a.sw;
    if (a.h < 0) a.y += a.h, a.h = -a.h;
    if (a.sh < 0) a.sy += a.sh, a.sh = -a.sh;
    // Clips to the canvas while a.x and a.w keep the full rectangle for scaling. With x -3, width
    // 10 and a canvas 5 wide, columns 0 to 4 are written.
    a.dstX0 = static_cast<int>(std::clamp<int64_t>(a.x, 0, dst->width));
    a.dstX1 = static_cast<int>(std::clamp<int64_t>(a.x + a.w, 0, dst->width));
    a.dstY0 = static_cast<int>(std::clamp<int64_t>(a.y, 0, dst->height));
    a.dstY1 = static_cast<int>(std::clamp<int64_t>(a.y + a.h, 0, dst->height));
    if (a.dstX0 >= a.dstX1 || a.dstY0 >= a.dstY1) return TRUE;

    std::vector<int>& columns = S().columns;
    // The buffer never shrinks, so entries past the current span may be left from an earlier call
    // and must not be read.
    if (columns.size() < static_cast<size_t>(a.dstX1 - a.dstX0)) columns.resize(static_cast<size_t>(a.dstX1 - a.dstX0));
    for (int dx = a.dstX0; dx < a.dstX1; ++dx) {
        // Source columns are the same for every row, so they are worked out once here. The offset
        // counts from the unclipped edge: at x -3, visible column 0 has offset 3. Mirroring a
        // source 4 wide turns column 0 into 3.
        const int64_t i = dx - a.x;
        int64_t j = NearestSource(i, a.sw, a.w);
        if (a.flipX) j = a.sw - 1 - j;
        const int64_t sx = a.sx + j;
        columns[dx - a.dstX0] = (sx < 0 || sx >= src->width) ? -1 : static_cast<int>(sx);
    }

    const Canvas& d = *dst;
    const Canvas& s = *src;
    // An indexed source is mapped through its colour table once per call, not once per pixel.
    std::array<uint32_t, 256> lut{};
    if (s.Indexed()) {
        // One entry for each value the depth can hold, not for each colour in the table, so a
        // stray index in a pixel still finds a valid entry.
        const int n = 1 << s.bpp;
        for (int i = 0; i < n; ++i) lut[i] = ValueFor(d, TableColour(s, static_cast<uint32_t>(i)));
    }
    DisplayMatcher& matcher = S().matcher;
    const int* cols = columns.data();
    // The generic lambdas receive each depth as a type, so CopyRows is instantiated per pair of
    // depths. Indexed sources use the table above, direct to direct copies the value, and direct
    // to indexed must find a match for every pixel.
    bool ok = WithBpp(s.bpp, [&](auto sb) {
        constexpr int SB = decltype(sb)::value;
        WithBpp(d.bpp, [&](auto db) {
            constexpr int DB = decltype(db)::value;
            if constexpr (SB <= 8) {
                CopyRows<SB, DB>(d, s, a, cols, [&](uint32_t v) { return lut[v]; });
            } else if constexpr (DB > 8) {
                CopyRows<SB, DB>(d, s, a, cols, [](uint32_t v) { return v; });
            } else {
                if (d.table == nullptr)
                    CopyRows<SB, DB>(d, s, a, cols, [&](uint32_t v) { return uint32_t{matcher.Match(v)}; });
                else
                    CopyRows<SB, DB>(d, s, a, cols, [&](uint32_t v) { return ValueFor(d, v); });
            }
        });
    });
    return ok ? TRUE : FALSE;
}

COLORREF WINAPI GetPixel(HDC hdc, int x, int y)
{
    if (auto f = InjectedFault("GetPixel")) return static_cast<COLORREF>(*f);
    auto c = CanvasOf(hdc);
    // CLR_INVALID is no valid colour, so callers can tell a bad DC or a point outside it from a
    // black pixel.
    if (!c || !c->Inside(x, y)) return CLR_INVALID;
    return ColorRefOf(ColourAt(*c, x, y));
}

COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color)
{
    if (auto f = InjectedFault("SetPixel")) return static_cast<COLORREF>(*f);
    auto c = CanvasOf(hdc);
    if (!c || !c->Inside(x, y)) return CLR_INVALID;
    // The top byte of a COLORREF can carry flags and is not part of the colour. It is masked off
    // before matching, where that byte of the key holds the generation.
    PutValue(*c, x, y, ValueFor(*c, RgbOf(color & 0x00FFFFFFu)));
    // Read back, because an indexed canvas stores the nearest colour it has, which may differ from
    // the one asked for.
    return ColorRefOf(ColourAt(*c, x, y));
}

COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color)
{
    if (auto f = InjectedFault("SetBkColor")) return static_cast<COLORREF>(*f);
    DcObject* dc = FindDC(hdc);
    if (dc == nullptr) return CLR_INVALID;
    // Returns the previous colour so the caller can restore it. The value is stored as given, and
    // TextOutA masks the top byte when it uses it.
    return std::exchange(dc->background, color);
}

COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color)
{
    if (auto f = InjectedFault("SetTextColor")) return static_cast<COLORREF>(*f);
    DcObject* dc = FindDC(hdc);
    if (dc == nullptr) return CLR_INVALID;
    return std::exchange(dc->text, color);
}

int WINAPI SetBkMode(HDC hdc, int mode)
{
    if (auto f = InjectedFault("SetBkMode")) return static_cast<int>(*f);
    DcObject* dc = FindDC(hdc);
    // Both valid modes are nonzero, so a result of 0 can only mean failure.
    if (dc == nullptr || (mode != OPAQUE && mode != TRANSPARENT)) return 0;
    return std::exchange(dc->bkMode, mode);
}

BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c)
{
    if (auto f = InjectedFault("TextOutA")) return static_cast<BOOL>(*f);
    DcObject* dc = FindDC(hdc);
    auto canvas = CanvasOf(hdc);
    if (dc == nullptr || !canvas || c < 0 || (lpString == NULL && c > 0)) return FALSE;
    const Canvas& cv = *canvas;
    // Matched once per call and not per pixel, since a bitmap's colour table is searched from the
    // start each time.
    const uint32_t ink = ValueFor(cv, RgbOf(dc->text & 0x00FFFFFFu));
    const uint32_t paper = ValueFor(cv, RgbOf(dc->background & 0x00FFFFFFu));
    const bool opaque = dc->bkMode == OPAQUE;
    const int64_t top = y;
    // Clipping in 64 bits keeps a y near the integer limit from wrapping round when the glyph
    // height is added.
    const int row0 = static_cast<int>(std::clamp<int64_t>(top, 0, cv.height));
    const int row1 = static_cast<int>(std::clamp<int64_t>(top + kGlyphHeight, 0, cv.height));
    for (int k = 0; k < c; ++k) {
        const int64_t left = static_cast<int64_t>(x) + int64_t{kGlyphWidth} * k;
        // Glyphs advance to the right, so once one starts past the edge the rest do too. One that
        // ends left of the canvas is only skipped, as later ones may show: at x -12 with 8-pixel
        // glyphs, the first is hidden and the second shows its right half.
        if (left >= cv.width) break;
        if (left + kGlyphWidth <= 0) continue;
        // The cast keeps characters above 127 from becoming negative indexes where char is signed.
        const auto glyph = Glyph(static_cast<unsigned char>(lpString[k]));
        const int col0 = static_cast<int>(std::max<int64_t>(left, 0));
        const int col1 = static_cast<int>(std::min<int64_t>(left + kGlyphWidth, cv.width));
        for (int py = row0; py < row1; ++py) {
            // `top` is the unclipped y, so text that starts above the canvas shows the lower rows
            // of its glyphs.
            const uint8_t bits = glyph[static_cast<size_t>(py - top)];
            for (int px = col0; px < col1; ++px) {
                // Bit 7 is the leftmost pixel of the glyph. Clear bits are painted only in opaque
                // mode, otherwise the canvas shows through.
                const bool on = (bits >> (7 - (px - left))) & 1;
                if (on)
                    PutValue(cv, px, py, ink);
                else if (opaque)
                    PutValue(cv, px, py, paper);
            }
        }
    }
    return TRUE;
}
