/*
 * Each byte below 0x20, and 0x7F, becomes '?'; bytes from 0x80 up pass unchanged.
 */
#include "core/codecs/printable.h"

namespace plat {

std::string Printable(std::string_view s)
{
    std::string out;
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        out += (c < 0x20 || c == 0x7F) ? '?' : ch;
    }
    return out;
}

}  // namespace plat
