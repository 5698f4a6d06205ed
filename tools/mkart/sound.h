// The game's sound effects, synthesised from a few soft bell-like notes in one key (C major
// pentatonic), so that any two of them sound well together. Integer arithmetic throughout, like
// the pictures: every build writes the same bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace mkart {

constexpr int kSoundRate = 16000;  // samples a second; no overtone goes above 7 kHz

struct Sound {
    std::string          name;     // file name, "move.wav"
    std::vector<int16_t> samples;  // mono
};

// Every effect, in the order the README lists them.
std::vector<Sound> MakeSounds();

// A 16-bit mono PCM WAV file: the 44-byte RIFF header and the samples.
std::vector<uint8_t> EncodeWav(std::span<const int16_t> samples, int rate);

// sin(2 pi phase / 2^32) in Q15; exact to well below one step of 16 bits.
int32_t Sine(uint32_t phase);

}  // namespace mkart
