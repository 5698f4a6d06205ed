// What the rest of the core asks of the sound side (sound.cpp).
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "core/backend.h"

namespace plat {

void ResetSoundState();  // no output asked for, no file kept, mute as the launch sets it

// The PCM samples of a whole WAV file, or nothing unless it is one the backends can play:
// integer PCM, 8 or 16 bits, mono or stereo, 8000 to 48000 frames a second. Never reads
// outside `file`; a data chunk longer than the file holds is cut to what is there.
std::optional<backend::Pcm> ParseWave(std::span<const uint8_t> file);

}  // namespace plat
