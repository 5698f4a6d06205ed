// What the rest of the core asks of the kernel side (kernel.cpp).
#pragma once

#include <string>
#include <string_view>

namespace plat {

void ResetKernelState();  // every file _lopen handed out closed

// A descriptor for reading `path`, or -1 unless it is a regular file. Opened without waiting, so a
// FIFO, a device or a socket in a file's place is refused at once instead of blocking; reads on
// the descriptor then wait again, as plain files expect.
int OpenRegularFile(const char* path);

// The game's ANSI texts (code page 932) in UTF-8, by the backend's conversion.
std::string AnsiToUtf8(std::string_view ansi);

}  // namespace plat
