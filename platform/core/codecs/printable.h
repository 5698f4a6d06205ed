// Text from outside (a command line, the environment) made safe to write to a terminal.
#pragma once

#include <string>
#include <string_view>

namespace plat {

// `s` with its control characters as '?': what the player typed goes back to the terminal, its
// escape sequences do not.
std::string Printable(std::string_view s);

}  // namespace plat
