// The program's own resources (its icon), linked in as a table the build makes from the art
// tool's output, the way windres puts them into a Windows program.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace plat {

constexpr int kIconResource = 3;  // an .ico file's bytes

struct Resource {
    int                      id = 0;
    int                      type = 0;
    std::span<const uint8_t> bytes;
};

// Called once from the program's resource table, before main.
void RegisterResources(std::span<const Resource> resources);
std::optional<std::span<const uint8_t>> FindProgramResource(int id, int type);

// The first image of an .ico file as 0xAARRGGBB pixels, top row first; nothing for a file that
// is not a 1/4/8-bit icon we can read.
struct IconImage {
    int                   width = 0;
    int                   height = 0;
    std::vector<uint32_t> argb;
};
std::optional<IconImage> DecodeIcon(std::span<const uint8_t> ico);

}  // namespace plat
