// The program's own resources, linked in as a table, the way windres puts them into a Windows
// program: the game's table (its icon, made by the build from the art tool's output), or in a
// test program whatever table the test registers (a bitmap, say).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace plat {

constexpr int kBitmapResource = 2;  // RT_BITMAP: a DIB, its info header first (no file header)
constexpr int kIconResource = 3;    // an .ico file's bytes

struct Resource {
    int                      id = 0;    // for a numbered resource
    int                      type = 0;
    std::span<const uint8_t> bytes;
    std::string_view         name = {};  // for a named one, matched regardless of case
};

// Called once from the program's resource table, before main; it replaces the table before.
void RegisterResources(std::span<const Resource> resources);
std::optional<std::span<const uint8_t>> FindProgramResource(int id, int type);
// The entry named `name` (or numbered `id` when `name` is empty) of type `type`; null for none.
const Resource* FindResourceEntry(int id, std::string_view name, int type);
// An entry of the table now: what a resource handle must point at.
bool IsResourceEntry(const void* entry);

// The first image of an .ico file as 0xAARRGGBB pixels, top row first; nothing for a file that
// is not a 1/4/8-bit icon we can read.
struct IconImage {
    int                   width = 0;
    int                   height = 0;
    std::vector<uint32_t> argb;
};
std::optional<IconImage> DecodeIcon(std::span<const uint8_t> ico);

}  // namespace plat
