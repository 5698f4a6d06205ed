// Colours matched to palettes: the nearest entry of a colour table, and the display palette's
// matcher that every 8-bit surface DC draws through (colour_match.cpp).
#pragma once

#include <windows.h>

#include "core/graphics/pixels.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

namespace plat {

// Squared RGB distance of two 0x00RRGGBB colours.
uint32_t Distance(uint32_t a, uint32_t b);

// Nearest entry by squared RGB distance, the lowest index among equals.
template <class ColourAt>
uint8_t NearestIndex(int count, uint32_t rgb, ColourAt colourAt)
{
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
        for (size_t i = 0; i < 256 && same; ++i)
            same = PaletteColour(entries[i]) == PaletteColour(palette_[i]) && entries[i].peFlags == palette_[i].peFlags;
        if (same) return;
        std::copy(entries.begin(), entries.end(), palette_.begin());
        if (++generation_ == kGenerations) {
            if (tables_) {
                tables_->keys.fill(0);
                tables_->boxGeneration.fill(0);
            }
            generation_ = 1;
        }
        poolUsed_ = 0;
        exactKnown_ = false;
    }

    uint8_t Match(uint32_t rgb)
    {
        Tables* t = TheTables();
        if (!t) return NearestIndex(256, rgb, [this](int i) { return PaletteColour(palette_[i]); });
        const uint32_t slot = (rgb * 2654435761u) >> (32 - kCacheBits);
        const uint32_t key = rgb | generation_ << 24;
        if (t->keys[slot] == key) return t->values[slot];
        const int exact = Exact(rgb);
        const uint8_t index = exact >= 0 ? static_cast<uint8_t>(exact) : Search(*t, rgb);
        t->keys[slot] = key;
        t->values[slot] = index;
        return index;
    }

private:
    // 16384 colours: a cache of 80 kB, so the few hundred colours a game matches touch few pages;
    // a larger one spreads them over a page each.
    static constexpr int kCacheBits = 14;
    static constexpr uint32_t kGenerations = 256;  // generation 0 never matches
    static constexpr int kBoxShift = 4;
    static constexpr int kBoxes = 1 << (3 * (8 - kBoxShift));

    static int Channel(uint32_t rgb, int shift) { return static_cast<int>(rgb >> shift & 0xFF); }

    // Some 1.1 MiB, all zero at first (generation 0: nothing cached). Taken from the system as
    // zeroed pages, so only the parts a program matches with ever cost it memory.
    struct Tables {
        std::array<uint32_t, 1u << kCacheBits> keys;
        std::array<uint8_t, 1u << kCacheBits> values;
        std::array<uint8_t, kBoxes> boxGeneration;
        std::array<uint32_t, kBoxes> boxStart;
        std::array<uint16_t, kBoxes> boxCount;
        std::array<uint8_t, kBoxes * 256> pool;
    };
    struct FreeTables {
        void operator()(Tables* t) const { std::free(t); }
    };
    Tables* TheTables()
    {
        // calloc's memory holds a Tables of zeros already: its members are arrays of integers.
        if (!tables_) tables_.reset(static_cast<Tables*>(std::calloc(1, sizeof(Tables))));
        return tables_.get();
    }

    // Entries that can be nearest to some colour of the box, in index order.
    void BuildBox(Tables& t, int box);
    // The lowest index of an entry of exactly this colour, or -1: a picture in the display's own
    // palette is matched without building a box.
    int Exact(uint32_t rgb);
    uint8_t Search(Tables& t, uint32_t rgb);

    std::array<PALETTEENTRY, 256> palette_;
    uint32_t generation_ = 1;
    std::unique_ptr<Tables, FreeTables> tables_;
    uint32_t poolUsed_ = 0;
    // The palette's colours by hash, each with the lowest index that has it; made when first asked.
    static constexpr int kExactBits = 9;
    std::array<uint32_t, 1u << kExactBits> exactKeys_{};  // colour + 1; 0: free
    std::array<uint8_t, 1u << kExactBits> exactIndex_{};
    bool exactKnown_ = false;
};

// The matcher of the display palette, which DirectDraw sets whenever the palette on the primary
// surface is attached or changed.
DisplayMatcher& TheDisplayMatcher();
void SetDisplayPalette(std::span<const PALETTEENTRY, 256> entries);
std::span<const PALETTEENTRY, 256> DisplayPalette();

}  // namespace plat
