// The game's sounds, made beside the page as it loads by the art tool's own generator instead of
// being downloaded with the pictures: the same bytes as the WAV files the build writes.
#pragma once

#include <cstdint>
#include <vector>

namespace plat::web {

// Every sound's WAV file, one after another, each as the length of its name (one byte), the name,
// the file's size (four bytes, little-endian) and the file.
std::vector<uint8_t> PackSounds();

}  // namespace plat::web
