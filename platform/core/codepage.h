// The ANSI code page the game's texts are written in (932, Shift-JIS), as UTF-8 for the backends.
#pragma once

#include <string>
#include <string_view>

namespace plat {

// Bytes that are not valid Shift-JIS come out as U+FFFD; nothing is dropped silently.
std::string AnsiToUtf8(std::string_view ansi);

}  // namespace plat
