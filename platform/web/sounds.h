// The game's sounds, made in the page as it starts by the art tool's own generator instead of
// being downloaded with the pictures: the same bytes as the WAV files the build writes.
#pragma once

#include <string>

namespace plat::web {

// Writes every sound's WAV file into `folder` ("" for the working folder); false if any could
// not be written whole.
bool WriteSoundFiles(const std::string& folder);

}  // namespace plat::web
