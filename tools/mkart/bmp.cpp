/*
 * Turns a canvas of palette indices and its palette into BMP bytes, and puts bytes on disk.
 * EncodeBmp works in memory alone and touches no file, so its result can be compared or passed on
 * as it is; WriteFile takes any byte vector, whatever its format.
 */
#include "art.h"

#include "core/codecs/bytes.h"

#include <fstream>

namespace mkart {


std::vector<uint8_t> EncodeBmp(const Canvas& canvas, const Palette& palette)
{
    // File header, info header and colour table: 1078 bytes, also written as the offset to the
    // pixels. It holds only for a palette of exactly 256 entries.
    constexpr uint32_t kHeaders = 14 + 40 + 256 * 4;
    // A width of 10 gives 13 & ~3 = 12, so two zero bytes end each row.
    const uint32_t stride = (static_cast<uint32_t>(canvas.Width()) + 3) & ~3u;  // rows padded to 4 bytes
    const uint32_t imageSize = stride * static_cast<uint32_t>(canvas.Height());

    std::vector<uint8_t> out;
    out.reserve(kHeaders + imageSize);
    out.push_back('B');
    out.push_back('M');
    plat::AppendLe32(out, kHeaders + imageSize);
    plat::AppendLe32(out, 0);          // reserved
    plat::AppendLe32(out, kHeaders);   // offset to the pixels
    plat::AppendLe32(out, 40);
    plat::AppendLe32(out, static_cast<uint32_t>(canvas.Width()));
    plat::AppendLe32(out, static_cast<uint32_t>(canvas.Height()));  // positive: bottom row first
    plat::AppendLe16(out, 1);          // planes
    plat::AppendLe16(out, 8);          // bits per pixel
    plat::AppendLe32(out, 0);          // uncompressed
    plat::AppendLe32(out, imageSize);
    plat::AppendLe32(out, 2835);       // 72 dots per inch
    plat::AppendLe32(out, 2835);
    plat::AppendLe32(out, 256);        // colours used
    plat::AppendLe32(out, 0);          // all of them important
    for (const Rgb& c : palette.Entries()) {
        out.push_back(c.b);
        out.push_back(c.g);
        out.push_back(c.r);
        out.push_back(0);
    }
    const auto& pixels = canvas.Pixels();
    for (int y = canvas.Height() - 1; y >= 0; --y) {
        const auto row = pixels.begin() + static_cast<std::ptrdiff_t>(y) * canvas.Width();
        out.insert(out.end(), row, row + canvas.Width());
        out.resize(out.size() + (stride - static_cast<uint32_t>(canvas.Width())));  // zeros
    }
    return out;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so the test below also catches a late write error,
    // as well as a failed open.
    file.close();
    return static_cast<bool>(file);
}

}  // namespace mkart
