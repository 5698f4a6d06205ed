// Builds BMP files for test fixtures: every depth and layout the picture loader reads, and ways to
// spoil a file on purpose.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace testbmp {

enum Compression : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3 };

// Field offsets from the start of the file, for patching.
constexpr size_t kOffBitsAt = 10;
constexpr size_t kInfoSizeAt = 14;
constexpr size_t kWidthAt = 18;
constexpr size_t kHeightAt = 22;
constexpr size_t kBitCountAt = 28;
constexpr size_t kCompressionAt = 30;
constexpr size_t kClrUsedAt = 46;

struct Picture {
    int width = 0;
    int height = 0;
    int bits = 8;                   // 1, 4, 8, 24 or 32
    std::vector<uint32_t> colours;  // colour table, 0x00RRGGBB each (indexed pictures)
    std::vector<uint32_t> pixels;   // top row first: indices, or 0x00RRGGBB for 24 and 32 bits
};

struct Options {
    bool topDown = false;            // negative height, rows top first
    Compression compression = kRgb;
    int infoSize = 40;               // 12 (core), 40, 108 or 124
    int64_t clrUsed = -1;            // -1: the table's size, or 0 when the table is full
    bool givenRle = false;           // use `rle` as the pixel data instead of encoding the pixels
    std::vector<uint8_t> rle = {};
};

std::vector<uint8_t> Build(const Picture& picture, const Options& options = {});

// RLE stream of the picture (bottom row first): runs, literals, end of line and end of picture.
std::vector<uint8_t> EncodeRle(const Picture& picture, bool four);

bool WriteFile(const std::string& path, std::span<const uint8_t> bytes);

void PutU16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value);
void PutU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value);
uint32_t GetU32(std::span<const uint8_t> bytes, size_t offset);

}  // namespace testbmp
