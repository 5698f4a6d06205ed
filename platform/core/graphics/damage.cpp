// The last frame handed to the backend: its rows' tags, and for tests a copy of its pixels.
#include "core/graphics/damage.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace plat {
namespace {

struct Presented {
    bool valid = false;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // width * height; sized once per frame size, never per frame
    std::array<PALETTEENTRY, 256> palette{};
};

Presented& Last()
{
    static Presented p;
    return p;
}

struct Shown {
    bool valid = false;
    std::vector<RowTag> rows;  // sized once per frame size, never per frame
    std::array<PALETTEENTRY, 256> palette{};
};

Shown& LastTags()
{
    static Shown s;
    return s;
}

// A bijective 64-bit mixer (MurmurHash3's finaliser): every bit of the input moves every bit of the result.
constexpr uint64_t Mixed(uint64_t x)
{
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return x;
}

bool SameRow(const Presented& last, std::span<const uint8_t> pixels, size_t pitch, int y)
{
    const size_t w = static_cast<size_t>(last.width);
    return std::memcmp(last.pixels.data() + static_cast<size_t>(y) * w, pixels.data() + static_cast<size_t>(y) * pitch,
                       w) == 0;
}

void Keep(Presented& last, std::span<const uint8_t> pixels, size_t pitch, int top, int bottom)
{
    const size_t w = static_cast<size_t>(last.width);
    for (int y = top; y < bottom; ++y)
        std::memcpy(last.pixels.data() + static_cast<size_t>(y) * w, pixels.data() + static_cast<size_t>(y) * pitch, w);
}

// The rows can be read in full.
bool Holds(const TaggedRows& r, int height)
{
    return r.pitch >= r.width && height > 0 &&
           r.pixels.size() >= static_cast<size_t>(r.pitch) * static_cast<size_t>(height - 1) + static_cast<size_t>(r.width);
}

// The span of bytes in which some rows differ, gathered row by row.
struct Columns {
    size_t left = SIZE_MAX;
    size_t right = 0;

    // Eight bytes at a time from either end, then byte by byte.
    static uint64_t Word(const uint8_t* p)
    {
        uint64_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    // False where the rows are the same.
    bool Add(const uint8_t* now, const uint8_t* was, size_t w)
    {
        size_t l = 0;
        while (l + 8 <= w && Word(now + l) == Word(was + l)) l += 8;
        while (l < w && now[l] == was[l]) ++l;
        if (l == w) return false;
        size_t r = w;
        while (r >= l + 8 && Word(now + r - 8) == Word(was + r - 8)) r -= 8;
        while (r > l && now[r - 1] == was[r - 1]) --r;
        left = std::min(left, l);
        right = std::max(right, r);
        return true;
    }
    void AddAll(size_t w)
    {
        left = 0;
        right = std::max(right, w);
    }
    // The band with its columns narrowed to these, where they leave any out.
    backend::Rows Narrow(backend::Rows band, size_t w) const
    {
        if (left > 0 && left < right) band.left = static_cast<int>(left);
        if (right < w && left < right) band.right = static_cast<int>(right);
        return band;
    }
};

}  // namespace

RowTag FreshTag()
{
    // Distinct counts mix to distinct tags; the offset keeps them apart from small derived inputs.
    static uint64_t count = 0;
    return Mixed(++count + 0x5851f42d4c957f2dULL);
}

RowTag DerivedTag(RowTag under, RowTag source, std::span<const int64_t> how)
{
    uint64_t h = Mixed(under ^ 0x9e3779b97f4a7c15ULL);
    h = Mixed(h ^ source);
    for (int64_t v : how) h = Mixed(h ^ static_cast<uint64_t>(v));
    // Never 0, the whole-row mark for `under`.
    return h ? h : 1;
}

backend::Rows TrackedRows(const TaggedRows& shown, const TaggedRows& before, std::span<const PALETTEENTRY, 256> palette)
{
    Shown& last = LastTags();
    const std::span<RowTag> rows = shown.tags;
    const int height = static_cast<int>(rows.size());
    const bool samePalette = std::memcmp(last.palette.data(), palette.data(), sizeof last.palette) == 0;
    if (!last.valid || rows.size() != last.rows.size() || !samePalette) {
        last.rows.assign(rows.begin(), rows.end());
        std::copy(palette.begin(), palette.end(), last.palette.begin());
        last.valid = true;
        return {0, height};
    }
    const bool comparable = before.tags.size() == rows.size() && before.width == shown.width && shown.width > 0 &&
                            Holds(shown, height) && Holds(before, height);
    const size_t w = static_cast<size_t>(shown.width);
    // The bytes of the band that changed: where `before` still holds the row last shown, as it
    // does after a flip, only those that differ from it; elsewhere the whole row.
    Columns columns;
    auto changed = [&](int y) {
        const size_t i = static_cast<size_t>(y);
        if (rows[i] == last.rows[i]) return false;
        if (comparable && before.tags[i] == last.rows[i]) {
            const uint8_t* now = shown.pixels.data() + i * static_cast<size_t>(shown.pitch);
            const uint8_t* was = before.pixels.data() + i * static_cast<size_t>(before.pitch);
            if (columns.Add(now, was, w)) return true;
            rows[i] = last.rows[i];
            return false;
        }
        columns.AddAll(w);
        return true;
    };
    int top = 0;
    while (top < height && !changed(top)) ++top;
    if (top == height) return {};
    int bottom = height;
    while (bottom > top + 1 && !changed(bottom - 1)) --bottom;
    // Rows inside the band that came out the same take the tag they had too, for the next flip.
    for (int y = top + 1; y < bottom - 1; ++y) changed(y);
    std::copy(rows.begin() + top, rows.begin() + bottom, last.rows.begin() + top);
    return columns.Narrow({top, bottom}, w);
}

backend::Rows ChangedRows(std::span<const uint8_t> pixels, int pitch, int width, int height,
                          std::span<const PALETTEENTRY, 256> palette)
{
    Presented& last = Last();
    const backend::Rows whole{0, std::max(height, 0)};
    // A frame we cannot read in full is not compared; the backend gets all of it and takes care.
    if (width <= 0 || height <= 0 || pitch < width ||
        pixels.size() < static_cast<size_t>(pitch) * static_cast<size_t>(height - 1) + static_cast<size_t>(width)) {
        last.valid = false;
        return whole;
    }
    const size_t p = static_cast<size_t>(pitch);
    const bool samePalette = std::memcmp(last.palette.data(), palette.data(), sizeof last.palette) == 0;
    if (!last.valid || width != last.width || height != last.height || !samePalette) {
        if (width != last.width || height != last.height)
            last.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
        last.width = width;
        last.height = height;
        std::copy(palette.begin(), palette.end(), last.palette.begin());
        Keep(last, pixels, p, 0, height);
        last.valid = true;
        return whole;
    }
    int top = 0;
    while (top < height && SameRow(last, pixels, p, top)) ++top;
    if (top == height) return {};
    int bottom = height;
    while (bottom > top + 1 && SameRow(last, pixels, p, bottom - 1)) --bottom;
    Keep(last, pixels, p, top, bottom);
    return {top, bottom};
}

void ForgetPresented()
{
    Last().valid = false;
    LastTags().valid = false;
}

}  // namespace plat
