// BMP pictures read into memory, keeping the file's bit depth and colour table.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace plat::bmp {

constexpr int kMaxDimension = 16384;
// Larger than any picture a game of this size would ship; keeps a hostile file from costing memory.
constexpr size_t kMaxFileBytes = size_t{256} << 20;
// No picture's pixels take more than this, whatever the file or the requested size says.
constexpr size_t kMaxPixelBytes = size_t{256} << 20;

struct Image {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;         // 1, 4, 8 (indices into `colours`), 24 (B, G, R) or 32 (0x00RRGGBB)
    int stride = 0;               // bytes per row, a multiple of four
    bool topDown = false;         // rows stored top first; otherwise bottom first, as in the file
    std::vector<RGBQUAD> colours; // 2^bitsPerPixel entries for indexed pictures, empty otherwise
    std::vector<uint8_t> pixels;  // stride * height bytes

    uint8_t* Row(int y) { return pixels.data() + static_cast<size_t>(topDown ? y : height - 1 - y) * stride; }
    const uint8_t* Row(int y) const
    {
        return pixels.data() + static_cast<size_t>(topDown ? y : height - 1 - y) * stride;
    }
};

inline int StrideFor(int width, int bitsPerPixel)
{
    return static_cast<int>(((static_cast<int64_t>(width) * bitsPerPixel + 31) / 32) * 4);
}

// A whole file's bytes; nullopt for anything malformed, truncated, unsupported or too large.
std::optional<Image> Decode(std::span<const uint8_t> file);

// Reads and decodes a file; nullopt when it cannot be read or is not a picture we take.
std::optional<Image> DecodeFile(const char* path);

// The picture resized to width x height by nearest pixel, same format and colours; nullopt when
// that would be larger than kMaxPixelBytes.
std::optional<Image> Scaled(const Image& image, int width, int height);

}  // namespace plat::bmp
