// The last frame handed to the backend, kept to find the band of rows the next one changes.
#include "core/damage.h"

#include <algorithm>
#include <array>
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

}  // namespace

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
}

}  // namespace plat
