// The art tool's palette faults in the page's worker. The palette is checked as the build draws its
// files with the same code, so these never happen here; if one did, the worker's program ends and
// the page goes on without what it makes.
#include "art.h"

namespace mkart {

void ColourNotAdded(Rgb)
{
    __builtin_trap();
}

void PaletteNotFull(size_t)
{
    __builtin_trap();
}

}  // namespace mkart
