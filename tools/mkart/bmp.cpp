#include "art.h"

#include <fstream>

namespace mkart {

void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

std::vector<uint8_t> EncodeBmp(const Canvas& canvas, const Palette& palette)
{
    constexpr uint32_t kHeaders = 14 + 40 + 256 * 4;
    const uint32_t stride = (static_cast<uint32_t>(canvas.Width()) + 3) & ~3u;  // rows padded to 4 bytes
    const uint32_t imageSize = stride * static_cast<uint32_t>(canvas.Height());

    std::vector<uint8_t> out;
    out.reserve(kHeaders + imageSize);
    out.push_back('B');
    out.push_back('M');
    Put32(out, kHeaders + imageSize);
    Put32(out, 0);          // reserved
    Put32(out, kHeaders);   // offset to the pixels
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(canvas.Width()));
    Put32(out, static_cast<uint32_t>(canvas.Height()));  // positive: bottom row first
    Put16(out, 1);          // planes
    Put16(out, 8);          // bits per pixel
    Put32(out, 0);          // uncompressed
    Put32(out, imageSize);
    Put32(out, 2835);       // 72 dots per inch
    Put32(out, 2835);
    Put32(out, 256);        // colours used
    Put32(out, 0);          // all of them important
    for (const Rgb& c : palette.Entries()) {
        out.push_back(c.b);
        out.push_back(c.g);
        out.push_back(c.r);
        out.push_back(0);
    }
    for (int y = canvas.Height() - 1; y >= 0; --y) {
        for (int x = 0; x < canvas.Width(); ++x)
            out.push_back(canvas.At(x, y));
        for (uint32_t x = static_cast<uint32_t>(canvas.Width()); x < stride; ++x)
            out.push_back(0);
    }
    return out;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.close();
    return static_cast<bool>(file);
}

}  // namespace mkart
