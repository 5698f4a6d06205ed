// Text read off a frame glyph by glyph, as a player reads it at 1x.
#pragma once

#include <cstdint>
#include <string>

#include "headless/headless.h"

namespace harness {

// `text` at (x, y): every pixel of every glyph is ink where the font has ink and background
// elsewhere, each one colour throughout, and the two far apart in brightness. The ink's colour.
uint32_t ExpectLegible(const headless::Frame& f, int x, int y, const std::string& text);

}  // namespace harness
