/*
 * Turns a picture held in memory into the bytes of a BMP file, and patches or reads single fields
 * in such bytes. Build makes the colour table, the masks and the pixel data first, because the
 * headers hold sizes and offsets that depend on them, and then appends everything in file order.
 * The pixel data comes from PlainRows, from EncodeRle or ready-made from the options. The picture
 * is taken as given: it must hold width times height pixels, top row first.
 */
#include "support/bmp_writer.h"

#include "core/codecs/bytes.h"

#include <fstream>

namespace testbmp {

namespace {

using plat::AppendLe16;
using plat::AppendLe32;

// Bytes in a row, rounded up to a multiple of 4: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 =
// 3 words, so 12 bytes.
int Stride(int width, int bits) { return ((width * bits + 31) / 32) * 4; }

uint32_t At(const Picture& p, int x, int yFromTop) { return p.pixels[static_cast<size_t>(yFromTop) * p.width + x]; }

std::vector<uint8_t> PlainRows(const Picture& p, bool topDown)
{
    const int stride = Stride(p.width, p.bits);
    // Zeroed, because the 1 and 4 bit cases OR their pixels into shared bytes and the padding at
    // the end of a row is not written at all.
    std::vector<uint8_t> out(static_cast<size_t>(stride) * p.height, 0);
    for (int row = 0; row < p.height; ++row) {
        // Rows go bottom first unless topDown: with a height of 3, file rows 0, 1, 2 take picture
        // rows 2, 1, 0.
        const int y = topDown ? row : p.height - 1 - row;
        uint8_t* dst = out.data() + static_cast<size_t>(row) * stride;
        for (int x = 0; x < p.width; ++x) {
            const uint32_t v = At(p, x, y);
            switch (p.bits) {
            // The leftmost pixel is the highest bit: x = 10 lands in byte 1, bit 5.
            case 1: dst[x / 8] |= static_cast<uint8_t>((v & 1) << (7 - x % 8)); break;
            case 4: dst[x / 2] |= static_cast<uint8_t>((v & 15) << (x % 2 ? 0 : 4)); break;
            case 8: dst[x] = static_cast<uint8_t>(v); break;
            case 24:
                // Low byte first, so 0x00RRGGBB is stored as blue, green, red.
                dst[3 * x] = static_cast<uint8_t>(v);
                dst[3 * x + 1] = static_cast<uint8_t>(v >> 8);
                dst[3 * x + 2] = static_cast<uint8_t>(v >> 16);
                break;
            default:
                for (int i = 0; i < 4; ++i) dst[4 * x + i] = static_cast<uint8_t>(v >> (8 * i));
                break;
            }
        }
    }
    return out;
}

}  // namespace

// Each row is cut into runs (count, value) and literals (0, count, values). The 8-bit row 5 5 5 1
// 2 3 becomes 03 05, then 00 03 01 02 03 and a 00 to pad. With `four`, a byte holds two pixels and
// indices must stay below 16.
std::vector<uint8_t> EncodeRle(const Picture& p, bool four)
{
    std::vector<uint8_t> out;
    for (int row = 0; row < p.height; ++row) {
        const int y = p.height - 1 - row;
        int x = 0;
        while (x < p.width) {
            int run = 1;
            while (x + run < p.width && run < 255 && At(p, x + run, y) == At(p, x, y)) ++run;
            // With fewer than three pixels left, even a single one goes out as a run: after a zero
            // byte, the counts 0, 1 and 2 are escape codes, not literals.
            if (run >= 2 || p.width - x < 3) {
                const uint32_t v = At(p, x, y);
                out.push_back(static_cast<uint8_t>(run));
                // A 4-bit run byte holds two pixels that alternate, so the same index fills both
                // halves: 0xA gives 0xAA.
                out.push_back(static_cast<uint8_t>(four ? (v << 4 | v) : v));
                x += run;
                continue;
            }
            // A literal stretch up to the next repeated pair.
            int n = 1;
            while (x + n < p.width && n < 255 && !(x + n + 1 < p.width && At(p, x + n, y) == At(p, x + n + 1, y))) ++n;
            // Raised past the escape codes, even if that takes in a repeated pair: 1 2 2 3 starts
            // with the literal 1 2 2. It stays within the row, as the test above left at least
            // three pixels.
            if (n < 3) n = 3;
            out.push_back(0);
            out.push_back(static_cast<uint8_t>(n));
            size_t bytes = 0;
            for (int i = 0; i < n; ++i) {
                const uint32_t v = At(p, x + i, y);
                if (!four) {
                    out.push_back(static_cast<uint8_t>(v));
                    ++bytes;
                } else if (i % 2 == 0) {
                    out.push_back(static_cast<uint8_t>(v << 4));
                    ++bytes;
                } else {
                    out.back() = static_cast<uint8_t>(out.back() | (v & 15));
                }
            }
            // Literals fill an even number of bytes: five 4-bit pixels take 3 bytes and one of
            // padding.
            if (bytes & 1) out.push_back(0);
            x += n;
        }
        // End of line (0, 0) goes between rows only; the last row is closed by the end of picture
        // (0, 1).
        if (row + 1 < p.height) {
            out.push_back(0);
            out.push_back(0);
        }
    }
    out.push_back(0);
    out.push_back(1);
    return out;
}

std::vector<uint8_t> Build(const Picture& p, const Options& o)
{
    const bool indexed = p.bits <= 8;
    const bool core = o.infoSize == 12;
    std::vector<uint8_t> table;
    if (indexed)
        for (uint32_t c : p.colours) {
            table.push_back(static_cast<uint8_t>(c));
            table.push_back(static_cast<uint8_t>(c >> 8));
            table.push_back(static_cast<uint8_t>(c >> 16));
            if (!core) table.push_back(0);
        }
    // A core header has no colour count: its table is always full.
    if (indexed && core) table.resize(static_cast<size_t>(3) << p.bits, 0);
    std::vector<uint8_t> masks;
    // Red, green and blue masks in that order, matching the byte order PlainRows gives 32-bit
    // pixels.
    if (o.compression == kBitfields) {
        AppendLe32(masks, 0x00FF0000);
        AppendLe32(masks, 0x0000FF00);
        AppendLe32(masks, 0x000000FF);
    }
    std::vector<uint8_t> data;
    // A given stream replaces the encoded pixels, while the header still names o.compression.
    if (o.givenRle)
        data = o.rle;
    else if (o.compression == kRle8 || o.compression == kRle4)
        data = EncodeRle(p, o.compression == kRle4);
    else
        data = PlainRows(p, o.topDown);

    // Masks follow a 40-byte header as a block of their own, but lie inside a longer one and then
    // add nothing. With 40 bytes and 256 colours the pixels start at 14 + 40 + 1024 = 1078.
    const size_t afterHeader = 14 + static_cast<size_t>(o.infoSize) + (o.infoSize == 40 ? masks.size() : 0);
    const size_t offBits = afterHeader + table.size();
    std::vector<uint8_t> f;
    f.push_back('B');
    f.push_back('M');
    AppendLe32(f, static_cast<uint32_t>(offBits + data.size()));
    AppendLe32(f, 0);
    AppendLe32(f, static_cast<uint32_t>(offBits));
    AppendLe32(f, static_cast<uint32_t>(o.infoSize));
    if (core) {
        AppendLe16(f, static_cast<uint32_t>(p.width));
        AppendLe16(f, static_cast<uint32_t>(p.height));
        AppendLe16(f, 1);
        AppendLe16(f, static_cast<uint32_t>(p.bits));
    } else {
        // Zero stands for a full table: at 8 bits, 256 colours give 0 and 16 colours give 16. A
        // clrUsed set by the caller is written even when it disagrees with the table.
        const uint32_t full = indexed ? (1u << p.bits) : 0;
        const uint32_t clrUsed = o.clrUsed >= 0 ? static_cast<uint32_t>(o.clrUsed)
                                 : (indexed && p.colours.size() < full) ? static_cast<uint32_t>(p.colours.size())
                                                                        : 0;
        AppendLe32(f, static_cast<uint32_t>(p.width));
        AppendLe32(f, static_cast<uint32_t>(o.topDown ? -p.height : p.height));
        AppendLe16(f, 1);
        AppendLe16(f, static_cast<uint32_t>(p.bits));
        AppendLe32(f, o.compression);
        AppendLe32(f, static_cast<uint32_t>(data.size()));
        AppendLe32(f, 2835);
        AppendLe32(f, 2835);
        AppendLe32(f, clrUsed);
        AppendLe32(f, 0);
        // The masks open the part past the first 40 bytes and the rest stays zero; with masks,
        // infoSize must therefore be at least 52.
        if (o.infoSize > 40) {
            std::vector<uint8_t> rest(static_cast<size_t>(o.infoSize - 40), 0);
            for (size_t i = 0; i < masks.size(); ++i) rest[i] = masks[i];
            f.insert(f.end(), rest.begin(), rest.end());
        } else {
            f.insert(f.end(), masks.begin(), masks.end());
        }
    }
    f.insert(f.end(), table.begin(), table.end());
    f.insert(f.end(), data.begin(), data.end());
    return f;
}

// Replaces an existing file. If the file can't be opened, the stream is already failed, the write
// does nothing and the result is false.
bool WriteFile(const std::string& path, std::span<const uint8_t> bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Overwrites in place, low byte first; at() throws when the field reaches past the end, so the
// buffer never grows.
void PutU16(std::vector<uint8_t>& b, size_t offset, uint16_t v)
{
    b.at(offset) = static_cast<uint8_t>(v);
    b.at(offset + 1) = static_cast<uint8_t>(v >> 8);
}

void PutU32(std::vector<uint8_t>& b, size_t offset, uint32_t v)
{
    PutU16(b, offset, static_cast<uint16_t>(v));
    PutU16(b, offset + 2, static_cast<uint16_t>(v >> 16));
}

// The caller keeps offset + 4 within the span, as the index is not checked. Each byte is widened
// before its shift, so a top byte of 0x80 or more stays unsigned.
uint32_t GetU32(std::span<const uint8_t> b, size_t offset)
{
    return static_cast<uint32_t>(b[offset]) | static_cast<uint32_t>(b[offset + 1]) << 8 |
           static_cast<uint32_t>(b[offset + 2]) << 16 | static_cast<uint32_t>(b[offset + 3]) << 24;
}

}  // namespace testbmp
