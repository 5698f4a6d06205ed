// Shift-JIS (code page 932) to UTF-8 by the browser's own decoder. The C library's converter would
// bring the tables of every CJK code page into the download, several times the size of the game.
#include "core/backend.h"

#include <emscripten.h>
#include <emscripten/em_js.h>

#include <algorithm>

// clang-format off
// Writes at most size bytes and returns how many; bytes that are not Shift-JIS become U+FFFD.
EM_JS(int, plomek_page_utf8, (const char* ansi, int length, char* out, int size), {
    var decoder = Module['shiftJis'] || (Module['shiftJis'] = new TextDecoder('shift_jis'));
    var text = decoder.decode(HEAPU8.subarray(ansi, ansi + length));
    return stringToUTF8(text, out, size + 1);
});
// clang-format on

namespace plat::backend {

std::string TextToUtf8(std::string_view ansi)
{
    // One byte of Shift-JIS never gives more than three of UTF-8.
    const int length = static_cast<int>(std::min<size_t>(ansi.size(), 1u << 20));
    std::string out(static_cast<size_t>(length) * 3 + 1, '\0');
    const int written = plomek_page_utf8(ansi.data(), length, out.data(), length * 3);
    out.resize(static_cast<size_t>(std::clamp(written, 0, length * 3)));
    return out;
}

}  // namespace plat::backend
