// The ANSI code page the game's texts are written in (932, Shift-JIS), as UTF-8 for the backends.
#pragma once

#include <string>
#include <string_view>

namespace plat {

// The C library's decoder, which the backends without one of their own hand over to. Bytes that
// are not valid Shift-JIS come out as U+FFFD; nothing is dropped silently.
std::string ShiftJisToUtf8(std::string_view shiftJis);

// UTF-16 as WCHAR holds it, one code unit per wchar_t; and back to UTF-8 for the backends, where a
// lone surrogate becomes U+FFFD.
std::wstring Utf8ToUtf16(std::string_view utf8);
std::string  Utf16ToUtf8(std::wstring_view utf16);

}  // namespace plat
