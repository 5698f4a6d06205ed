// The game's pictures and sounds, made beside the page as it loads by the art tool's own generator
// instead of being downloaded: the same bytes as the BMP and WAV files the build writes.
#pragma once

#include <cstdint>
#include <vector>

namespace plat::web {

// Each file one after another, as the length of its name (one byte), the name, the file's size
// (four bytes, little-endian) and the file.
std::vector<uint8_t> PackPictures();  // the four BMP files
std::vector<uint8_t> PackSounds();    // every sound's WAV file

}  // namespace plat::web
