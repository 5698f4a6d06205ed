/*
 * Reports a broken palette by throwing std::logic_error, with the colour or the entry count in the
 * message; neither function returns.
 */
#include "art.h"

#include <stdexcept>

namespace mkart {

void ColourNotAdded(Rgb c)
{
    throw std::logic_error("palette colour " + std::to_string(c.r) + "," + std::to_string(c.g) + "," +
                           std::to_string(c.b) + " is taken twice or the palette is full");
}

void PaletteNotFull(size_t size)
{
    throw std::logic_error("palette has " + std::to_string(size) + " colours, not 256");
}

}  // namespace mkart
