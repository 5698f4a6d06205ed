// BMP decoding. Every field is read through bounds-checked little-endian reads, so a hostile file
// can make the decoder say no but never read or write outside its buffers.
#include "core/codecs/bmp.h"

#include "core/win32/kernel.h"
#include "core/graphics/pixels.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace plat::bmp {

namespace {

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiRle8 = 1;
constexpr uint32_t kBiRle4 = 2;
constexpr uint32_t kBiBitfields = 3;
constexpr size_t kFileHeaderBytes = 14;

// Little-endian fields of a byte span; reading past its end fails instead of reading.
class Reader {
public:
    explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    bool Has(size_t offset, size_t count) const
    {
        return offset <= bytes_.size() && count <= bytes_.size() - offset;
    }
    std::optional<uint32_t> U32(size_t offset) const
    {
        if (!Has(offset, 4)) return std::nullopt;
        return static_cast<uint32_t>(bytes_[offset]) | static_cast<uint32_t>(bytes_[offset + 1]) << 8 |
               static_cast<uint32_t>(bytes_[offset + 2]) << 16 | static_cast<uint32_t>(bytes_[offset + 3]) << 24;
    }
    std::optional<int32_t> I32(size_t offset) const
    {
        auto v = U32(offset);
        if (!v) return std::nullopt;
        int32_t s;
        std::memcpy(&s, &*v, sizeof s);
        return s;
    }
    std::optional<uint16_t> U16(size_t offset) const
    {
        if (!Has(offset, 2)) return std::nullopt;
        return static_cast<uint16_t>(bytes_[offset] | bytes_[offset + 1] << 8);
    }
    size_t Size() const { return bytes_.size(); }
    const uint8_t* At(size_t offset) const { return bytes_.data() + offset; }

private:
    std::span<const uint8_t> bytes_;
};

struct Header {
    int width = 0;
    int height = 0;  // positive; `topDown` carries the sign
    bool topDown = false;
    int bits = 0;
    uint32_t compression = kBiRgb;
    uint32_t clrUsed = 0;
    size_t tableOffset = 0;
    size_t tableEntryBytes = 4;
};

std::optional<Header> ReadHeader(const Reader& r)
{
    auto biSize = r.U32(kFileHeaderBytes);
    if (!biSize || !r.Has(kFileHeaderBytes, *biSize)) return std::nullopt;
    Header h;
    if (*biSize == 12) {
        // OS/2 core header: 16-bit unsigned sizes, always bottom-up, three-byte colour entries.
        h.width = *r.U16(18);
        h.height = *r.U16(20);
        h.bits = *r.U16(24);
        h.tableEntryBytes = 3;
        h.tableOffset = kFileHeaderBytes + 12;
    } else if (*biSize == 40 || *biSize == 52 || *biSize == 56 || *biSize == 108 || *biSize == 124) {
        int32_t width = *r.I32(18);
        int32_t height = *r.I32(22);
        h.bits = *r.U16(28);
        h.compression = *r.U32(30);
        h.clrUsed = *r.U32(46);
        if (width <= 0 || width > kMaxDimension) return std::nullopt;
        if (height == 0 || height < -kMaxDimension || height > kMaxDimension) return std::nullopt;
        h.width = width;
        h.topDown = height < 0;
        h.height = height < 0 ? -height : height;
        h.tableOffset = kFileHeaderBytes + *biSize;
        if (h.compression == kBiBitfields) {
            // The three masks sit at the same place whether they follow a 40-byte header or are part of a
            // larger one; only the standard 8-8-8 layout of 32-bit pixels is taken.
            auto red = r.U32(54), green = r.U32(58), blue = r.U32(62);
            if (!red || !green || !blue || *red != 0x00FF0000u || *green != 0x0000FF00u || *blue != 0x000000FFu)
                return std::nullopt;
            if (*biSize == 40) h.tableOffset += 12;
        }
    } else {
        return std::nullopt;
    }
    if (h.width <= 0 || h.width > kMaxDimension || h.height <= 0 || h.height > kMaxDimension) return std::nullopt;

    bool supported = false;
    switch (h.compression) {
    case kBiRgb: supported = h.bits == 1 || h.bits == 4 || h.bits == 8 || h.bits == 24 || h.bits == 32; break;
    case kBiRle8: supported = h.bits == 8 && !h.topDown; break;
    case kBiRle4: supported = h.bits == 4 && !h.topDown; break;
    case kBiBitfields: supported = h.bits == 32; break;
    default: break;
    }
    if (!supported) return std::nullopt;
    return h;
}

bool ReadColourTable(const Reader& r, const Header& h, Image& image)
{
    if (h.bits > 8) return true;
    const uint32_t full = 1u << h.bits;
    const uint32_t count = h.clrUsed == 0 ? full : h.clrUsed;
    if (count > full) return false;
    if (!r.Has(h.tableOffset, static_cast<size_t>(count) * h.tableEntryBytes)) return false;
    image.colours.assign(full, RGBQUAD{0, 0, 0, 0});
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* e = r.At(h.tableOffset + i * h.tableEntryBytes);
        image.colours[i] = RGBQUAD{e[0], e[1], e[2], 0};
    }
    return true;
}

// RLE8 and RLE4 streams, bottom row first as stored. A run or delta that leaves the picture, or an
// instruction cut off by the end of the file, rejects the whole picture.
bool DecodeRle(const Reader& r, size_t offset, Image& image, bool four)
{
    const size_t end = r.Size();
    size_t p = offset;
    int x = 0, y = 0;
    const int w = image.width, h = image.height;
    auto row = [&](int yy) { return image.pixels.data() + static_cast<size_t>(yy) * image.stride; };
    for (;;) {
        if (p == end) return true;  // no end-of-picture mark, but nothing cut off
        if (end - p < 2) return false;
        const uint8_t count = *r.At(p);
        const uint8_t value = *r.At(p + 1);
        p += 2;
        if (count > 0) {
            if (y >= h || count > w - x) return false;
            uint8_t* dst = row(y);
            for (int i = 0; i < count; ++i, ++x) {
                if (four)
                    WritePixel<4>(dst, x, (i & 1) ? (value & 0x0F) : (value >> 4));
                else
                    dst[x] = value;
            }
            continue;
        }
        switch (value) {
        case 0:  // end of line
            x = 0;
            if (++y > h) return false;
            break;
        case 1:  // end of picture
            return true;
        case 2: {  // move right and up
            if (end - p < 2) return false;
            x += *r.At(p);
            y += *r.At(p + 1);
            p += 2;
            if (x > w || y > h) return false;
            break;
        }
        default: {  // literal pixels, padded to a 16-bit boundary
            const int n = value;
            const size_t bytes = four ? (static_cast<size_t>(n) + 1) / 2 : static_cast<size_t>(n);
            const size_t padded = bytes + (bytes & 1);
            if (end - p < padded) return false;
            if (y >= h || n > w - x) return false;
            uint8_t* dst = row(y);
            const uint8_t* src = r.At(p);
            for (int i = 0; i < n; ++i, ++x) {
                if (four)
                    WritePixel<4>(dst, x, (i & 1) ? (src[i >> 1] & 0x0F) : (src[i >> 1] >> 4));
                else
                    dst[x] = src[i];
            }
            p += padded;
            break;
        }
        }
    }
}

}  // namespace

std::optional<Image> Decode(std::span<const uint8_t> file)
{
    if (file.size() > kMaxFileBytes) return std::nullopt;
    const Reader r(file);
    if (!r.Has(0, kFileHeaderBytes) || file[0] != 'B' || file[1] != 'M') return std::nullopt;
    const uint32_t pixelOffset = *r.U32(10);
    auto header = ReadHeader(r);
    if (!header) return std::nullopt;
    const Header& h = *header;
    auto biSize = *r.U32(kFileHeaderBytes);
    if (pixelOffset < kFileHeaderBytes + biSize || pixelOffset > file.size()) return std::nullopt;

    Image image;
    image.width = h.width;
    image.height = h.height;
    image.bitsPerPixel = h.bits;
    image.topDown = h.topDown;
    image.stride = StrideFor(h.width, h.bits);
    if (!ReadColourTable(r, h, image)) return std::nullopt;

    const size_t bytes = static_cast<size_t>(image.stride) * static_cast<size_t>(image.height);
    if (bytes > kMaxPixelBytes) return std::nullopt;
    if (h.compression == kBiRle8 || h.compression == kBiRle4) {
        image.pixels.assign(bytes, 0);
        if (!DecodeRle(r, pixelOffset, image, h.compression == kBiRle4)) return std::nullopt;
        return image;
    }
    // Plain rows must all be in the file; this also bounds the allocation by the file's size.
    if (!r.Has(pixelOffset, bytes)) return std::nullopt;
    image.pixels.assign(r.At(pixelOffset), r.At(pixelOffset) + bytes);
    return image;
}

namespace {

struct FileDescriptor {
    int fd = -1;
    ~FileDescriptor()
    {
        if (fd >= 0) ::close(fd);
    }
};

// A regular file's bytes: a FIFO, a device or a socket in a picture's place is refused at once
// instead of blocking start-up or being read without end.
std::optional<std::vector<uint8_t>> ReadRegularFile(const char* path)
{
    FileDescriptor file{OpenRegularFile(path)};
    if (file.fd < 0) return std::nullopt;
    struct stat st{};
    if (::fstat(file.fd, &st) != 0) return std::nullopt;
    if (st.st_size < 0 || static_cast<uint64_t>(st.st_size) > kMaxFileBytes) return std::nullopt;
    std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(file.fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;  // an error, or the file got shorter while we read
        done += static_cast<size_t>(n);
    }
    return bytes;
}

}  // namespace

std::optional<Image> DecodeFile(const char* path)
{
    if (path == nullptr) return std::nullopt;
    const auto bytes = ReadRegularFile(path);
    if (!bytes) return std::nullopt;
    return Decode(*bytes);
}

std::optional<Image> Scaled(const Image& image, int width, int height)
{
    if (width <= 0 || height <= 0 || width > kMaxDimension || height > kMaxDimension) return std::nullopt;
    if (static_cast<size_t>(StrideFor(width, image.bitsPerPixel)) * static_cast<size_t>(height) > kMaxPixelBytes)
        return std::nullopt;
    Image out;
    out.width = width;
    out.height = height;
    out.bitsPerPixel = image.bitsPerPixel;
    out.topDown = image.topDown;
    out.stride = StrideFor(width, image.bitsPerPixel);
    out.colours = image.colours;
    out.pixels.assign(static_cast<size_t>(out.stride) * static_cast<size_t>(height), 0);
    const int bytesPerPixel = image.bitsPerPixel / 8;
    for (int y = 0; y < height; ++y) {
        const int sy = static_cast<int>(NearestSource(y, image.height, height));
        const uint8_t* src = image.Row(sy);
        uint8_t* dst = out.Row(y);
        for (int x = 0; x < width; ++x) {
            const int sx = static_cast<int>(NearestSource(x, image.width, width));
            if (bytesPerPixel >= 3)
                std::memcpy(dst + static_cast<size_t>(x) * bytesPerPixel, src + static_cast<size_t>(sx) * bytesPerPixel,
                            bytesPerPixel);
            else
                WritePixel(dst, x, image.bitsPerPixel, ReadPixel(src, sx, image.bitsPerPixel));
        }
    }
    return out;
}

}  // namespace plat::bmp
