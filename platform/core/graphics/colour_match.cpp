// The palette matchers: nearest colour by squared RGB distance, and the display palette's cache.
#include "core/graphics/colour_match.h"

#include <algorithm>

namespace plat {

// The top byte of either colour is ignored. The largest result is 3 * 255 * 255 = 195075, so the
// int sums cannot overflow.
uint32_t Distance(uint32_t a, uint32_t b)
{
    const int dr = static_cast<int>(a >> 16 & 0xFF) - static_cast<int>(b >> 16 & 0xFF);
    const int dg = static_cast<int>(a >> 8 & 0xFF) - static_cast<int>(b >> 8 & 0xFF);
    const int db = static_cast<int>(a & 0xFF) - static_cast<int>(b & 0xFF);
    return static_cast<uint32_t>(dr * dr + dg * dg + db * db);
}

// Some entry lies within bound of every colour in the box, so an entry whose nearest possible
// distance exceeds bound can never win there.
void DisplayMatcher::BuildBox(Tables& t, int box)
{
    // Box 0x1AF spans red 16-31, green 160-175 and blue 240-255.
    const int lo[3] = {(box >> 8 & 15) << kBoxShift, (box >> 4 & 15) << kBoxShift, (box & 15) << kBoxShift};
    const int hi[3] = {lo[0] + 15, lo[1] + 15, lo[2] + 15};
    std::array<int, 256> nearDistance;
    int bound = INT32_MAX;
    for (int i = 0; i < 256; ++i) {
        const int c[3] = {palette_[i].peRed, palette_[i].peGreen, palette_[i].peBlue};
        int dmin = 0, dmax = 0;
        for (int k = 0; k < 3; ++k) {
            // With lo 160 and hi 175, a channel of 100 gives gap 60 and far 75; one inside the
            // range gives gap 0.
            const int below = lo[k] - c[k], above = c[k] - hi[k];
            const int gap = below > 0 ? below : (above > 0 ? above : 0);
            const int far = std::max(c[k] - lo[k], hi[k] - c[k]);
            dmin += gap * gap;
            dmax += far * far;
        }
        nearDistance[i] = dmin;
        bound = std::min(bound, dmax);
    }
    // Lists are appended, one per box and generation, so the pool cannot overflow; SetPalette
    // rewinds poolUsed_.
    t.boxStart[box] = poolUsed_;
    // Ascending order and <= keep equal candidates, which Search needs for its tie rule.
    for (int i = 0; i < 256; ++i)
        if (nearDistance[i] <= bound) t.pool[poolUsed_++] = static_cast<uint8_t>(i);
    t.boxCount[box] = static_cast<uint16_t>(poolUsed_ - t.boxStart[box]);
    t.boxGeneration[box] = static_cast<uint8_t>(generation_);
}

int DisplayMatcher::Exact(uint32_t rgb)
{
    constexpr uint32_t mask = (1u << kExactBits) - 1;
    auto slotOf = [](uint32_t colour) { return (colour * 2654435761u) >> (32 - kExactBits); };
    if (!exactKnown_) {
        exactKeys_.fill(0);
        // 256 colours in 512 slots: a free one is always found.
        for (int i = 0; i < 256; ++i) {
            // Adding 1 keeps colour 0 distinct from a free slot.
            const uint32_t key = PaletteColour(palette_[static_cast<size_t>(i)]) + 1;
            uint32_t s = slotOf(key - 1);
            while (exactKeys_[s] != 0 && exactKeys_[s] != key) s = (s + 1) & mask;
            if (exactKeys_[s] == key) continue;  // a lower index has it already
            exactKeys_[s] = key;
            exactIndex_[s] = static_cast<uint8_t>(i);
        }
        exactKnown_ = true;
    }
    const uint32_t key = (rgb & 0xFFFFFFu) + 1;
    // Probing must stop at a free slot, as at most 256 of the 512 are taken.
    for (uint32_t s = slotOf(key - 1);; s = (s + 1) & mask) {
        if (exactKeys_[s] == key) return exactIndex_[s];
        if (exactKeys_[s] == 0) return -1;
    }
}

uint8_t DisplayMatcher::Search(Tables& t, uint32_t rgb)
{
    const int r = Channel(rgb, 16), g = Channel(rgb, 8), b = Channel(rgb, 0);
    const int box = (r >> kBoxShift) << 8 | (g >> kBoxShift) << 4 | (b >> kBoxShift);
    // A stale generation means the list belongs to an earlier palette, or was never built.
    if (t.boxGeneration[box] != generation_) BuildBox(t, box);
    int best = INT32_MAX;
    uint8_t bestIndex = 0;
    const uint8_t* candidates = t.pool.data() + t.boxStart[box];
    // The list is never empty: the entry that set bound passes its own test.
    for (int n = 0; n < t.boxCount[box]; ++n) {
        const PALETTEENTRY& e = palette_[candidates[n]];
        const int dr = e.peRed - r, dg = e.peGreen - g, db = e.peBlue - b;
        const int d = dr * dr + dg * dg + db * db;
        if (d < best) best = d, bestIndex = candidates[n];  // strict: the lowest index wins a tie
    }
    return bestIndex;
}

DisplayMatcher& TheDisplayMatcher()
{
    static DisplayMatcher matcher;
    return matcher;
}

void SetDisplayPalette(std::span<const PALETTEENTRY, 256> entries) { TheDisplayMatcher().SetPalette(entries); }

// The span views the matcher's own array, so a later SetDisplayPalette shows through it.
std::span<const PALETTEENTRY, 256> DisplayPalette() { return TheDisplayMatcher().Palette(); }

}  // namespace plat
