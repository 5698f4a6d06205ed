// PNG encoding: signature, IHDR, one IDAT compressed by zlib, IEND.
#include "png/png.h"

#include <zlib.h>

namespace plat::png {
namespace {

// Shifting rather than copying memory puts the high byte first on any host: 640 (0x280) becomes 00
// 00 02 80.
void PutBe32(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v >> 24));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

// Appends length, type, data and CRC. The length counts `data` alone, while the CRC also covers
// the type. `type` has five chars to take a four-letter literal with its terminator, which is not
// written.
void Chunk(std::vector<uint8_t>& out, const char (&type)[5], std::span<const uint8_t> data)
{
    PutBe32(out, static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    // Taken only after both inserts, since either may reallocate `out` and leave an earlier span
    // dangling.
    const auto covered = std::span(out).subspan(start);
    PutBe32(out, static_cast<uint32_t>(crc32(0, covered.data(), static_cast<uInt>(covered.size()))));
}

}  // namespace

std::vector<uint8_t> Encode(int width, int height, int channels, std::span<const uint8_t> pixels)
{
    if (width <= 0 || height <= 0 || (channels != 3 && channels != 4)) return {};
    const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(channels);
    const size_t h = static_cast<size_t>(height);
    // Dividing avoids a product that could overflow. For 2 x 2 RGB a row is 6 bytes: 11 bytes give
    // 1 row and fail, 12 pass. Surplus bytes are ignored.
    if (pixels.size() / rowBytes < h) return {};

    // Each row: filter type 0, then its bytes as they are.
    std::vector<uint8_t> raw;
    raw.reserve(h * (1 + rowBytes));
    for (size_t y = 0; y < h; ++y) {
        raw.push_back(0);
        const auto row = pixels.subspan(y * rowBytes, rowBytes);
        raw.insert(raw.end(), row.begin(), row.end());
    }

    // The worst-case size going in; compress2 replaces it with the length written, to which `z` is
    // then cut.
    uLongf zSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> z(zSize);
    if (compress2(z.data(), &zSize, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) != Z_OK)
        return {};
    z.resize(zSize);

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    PutBe32(ihdr, static_cast<uint32_t>(width));
    PutBe32(ihdr, static_cast<uint32_t>(height));
    // 8 bits, truecolour with or without alpha, deflate, adaptive filters, no interlace
    ihdr.insert(ihdr.end(), {8, static_cast<uint8_t>(channels == 4 ? 6 : 2), 0, 0, 0});
    Chunk(png, "IHDR", ihdr);
    Chunk(png, "IDAT", z);
    Chunk(png, "IEND", {});
    return png;
}

}  // namespace plat::png
