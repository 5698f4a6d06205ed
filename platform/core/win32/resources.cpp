// The program's resource table and the icon decoder.
#include "core/win32/resources.h"

#include <cctype>
#include <cstring>

namespace plat {
namespace {

// Keeps the program's resources as a view of a registered table, looked up by number or name, and
// turns an icon's bytes into pixels. Lookups return pointers into that table, and a handle is
// checked by comparing its address with the entries there now. The table is a function-local
// static, so registering before main works whatever order static objects start in.
std::span<const Resource>& Table()
{
    static std::span<const Resource> table;
    return table;
}

// Little-endian, with no bounds check: the caller must have checked that the bytes exist.
uint32_t U16(std::span<const uint8_t> b, size_t at) { return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8; }
uint32_t U32(std::span<const uint8_t> b, size_t at) { return U16(b, at) | U16(b, at + 2) << 16; }

}  // namespace

void RegisterResources(std::span<const Resource> resources)
{
    // Only the view is kept, so the array must outlive its use; pointers into a replaced table no
    // longer pass IsResourceEntry.
    Table() = resources;
}

std::optional<std::span<const uint8_t>> FindProgramResource(int id, int type)
{
    if (const Resource* r = FindResourceEntry(id, {}, type)) return r->bytes;
    return std::nullopt;
}

const Resource* FindResourceEntry(int id, std::string_view name, int type)
{
    const auto sameName = [](std::string_view a, std::string_view b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
                return false;
        return true;
    };
    for (const Resource& r : Table()) {
        if (r.type != type) continue;
        // Without a name, named entries are passed over, or their default id of 0 would match a
        // request for number 0.
        if (name.empty() ? (r.name.empty() && r.id == id) : sameName(r.name, name)) return &r;
    }
    return nullptr;
}

bool IsResourceEntry(const void* entry)
{
    // Compares addresses without reading through `entry`, so a stale or foreign pointer simply
    // gives false.
    for (const Resource& r : Table())
        if (&r == entry) return true;
    return false;
}

std::optional<IconImage> DecodeIcon(std::span<const uint8_t> ico)
{
    // A 6-byte header and one 16-byte directory entry must be there before the first image's size
    // and offset are read.
    if (ico.size() < 6 + 16 || U16(ico, 0) != 0 || U16(ico, 2) != 1 || U16(ico, 4) < 1)
        return std::nullopt;
    const size_t size = U32(ico, 6 + 8);
    const size_t offset = U32(ico, 6 + 12);
    // Testing the offset first keeps the subtraction from wrapping; the 40-byte minimum covers the
    // header fields read below.
    if (offset > ico.size() || size > ico.size() - offset || size < 40)
        return std::nullopt;
    const auto dib = ico.subspan(offset, size);

    const uint32_t headerSize = U32(dib, 0);
    const int32_t width = int32_t(U32(dib, 4));
    // The stored height counts the colour rows and the mask rows together: 64 for a 32-pixel icon.
    const int32_t doubled = int32_t(U32(dib, 8));
    const uint32_t bits = U16(dib, 14);
    if (headerSize < 40 || headerSize > dib.size() || width < 1 || width > 256 || doubled < 2 ||
        doubled > 512 || doubled % 2 != 0 || (bits != 1 && bits != 4 && bits != 8))
        return std::nullopt;
    const int height = doubled / 2;
    uint32_t colours = U32(dib, 32);
    if (colours == 0 || colours > (1u << bits))
        colours = 1u << bits;

    const size_t tableAt = headerSize;
    // Rows are padded to 4 bytes: 48 pixels at 1 bit need 6 bytes and take 8.
    const size_t xorStride = ((size_t(width) * bits + 31) / 32) * 4;
    const size_t andStride = ((size_t(width) + 31) / 32) * 4;
    const size_t xorAt = tableAt + colours * 4;
    const size_t andAt = xorAt + xorStride * height;
    // This check bounds the palette, colour and mask reads in the loops.
    if (andAt + andStride * height > dib.size())
        return std::nullopt;

    IconImage image;
    image.width = width;
    image.height = height;
    image.argb.resize(size_t(width) * height);
    for (int y = 0; y < height; y++) {
        const size_t row = size_t(height - 1 - y);  // stored bottom up
        for (int x = 0; x < width; x++) {
            const size_t bit = size_t(x) * bits;
            const uint8_t byte = dib[xorAt + row * xorStride + bit / 8];
            // The leftmost pixel is in the high bits: at 4 bits, x = 2 shifts by 4 and x = 3 by 0.
            const uint32_t index = (byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
            const bool clear = (dib[andAt + row * andStride + x / 8] >> (7 - x % 8)) & 1;
            uint32_t argb = 0;
            // Masked pixels, and indexes past a short palette, stay 0, fully transparent.
            if (!clear && index < colours) {
                const size_t q = tableAt + index * 4;
                argb = 0xFF000000u | uint32_t(dib[q + 2]) << 16 | uint32_t(dib[q + 1]) << 8 | dib[q];
            }
            image.argb[size_t(y) * width + x] = argb;
        }
    }
    return image;
}

}  // namespace plat
