// The game's sound effects in tests: put beside the test pictures, and told apart in the headless
// backend's records by name.
#pragma once

#include <cstddef>
#include <string>

namespace harness {

// Copies the effects the build made (every *.wav of its data folder) into `folder`.
void CopySounds(const std::string& folder);

// The sounds played since record `from`, as "move turn rows2": each by its file name without
// ".wav", or "?" for one that is none of the game's.
std::string SoundsPlayed(size_t from = 0);

}  // namespace harness
