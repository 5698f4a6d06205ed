// Which rows of a frame differ from the one shown before, so that a backend redraws only those.
// Core keeps a copy of the last presented frame and its palette for the comparison.
#pragma once

#include <windows.h>

#include "core/backend.h"

#include <cstdint>
#include <span>

namespace plat {

// Compares `pixels` (rows `pitch` bytes apart) and `palette` with the frame handed on last, and
// takes them as the new last frame. The whole frame after ForgetPresented, a size change or a
// palette change; an empty band when nothing differs.
backend::Rows ChangedRows(std::span<const uint8_t> pixels, int pitch, int width, int height,
                          std::span<const PALETTEENTRY, 256> palette);

// The next frame goes out whole: after a mode set, a restore, a fresh start.
void ForgetPresented();

}  // namespace plat
