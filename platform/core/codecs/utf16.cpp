// UTF-8 to and from UTF-16, for the layer's W calls; in every build, the page's included.
#include "core/codecs/codepage.h"

namespace plat {

std::wstring Utf8ToUtf16(std::string_view utf8)
{
    std::wstring out;
    size_t i = 0;
    while (i < utf8.size()) {
        const auto b = [&](size_t k) { return static_cast<unsigned char>(utf8[k]); };
        const unsigned char lead = b(i);
        // Length of the sequence by its lead byte, 0 for one that cannot start a character: 0x80
        // to 0xBF are continuation bytes, 0xC0 and 0xC1 could only begin overlong forms, and 0xF5
        // up would pass U+10FFFF.
        const size_t n = lead < 0x80 ? 1 : lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
        char32_t c = n == 1 ? lead : n == 2 ? lead & 0x1F : n == 3 ? lead & 0x0F : lead & 0x07;
        // The length is tested before the loop below reads ahead, so a sequence cut off at the end
        // is never read past.
        bool ok = n > 0 && i + n <= utf8.size();
        for (size_t k = 1; ok && k < n; ++k) {
            ok = (b(i + k) & 0xC0) == 0x80;
            c = c << 6 | (b(i + k) & 0x3F);
        }
        // Overlong forms, surrogates and what lies past U+10FFFF are not characters.
        ok = ok && !(n == 3 && c < 0x800) && !(n == 4 && (c < 0x10000 || c > 0x10FFFF)) &&
             !(c >= 0xD800 && c <= 0xDFFF);
        // Only one byte is skipped, so decoding picks up again at the next good lead: E3 81 41
        // gives U+FFFD, U+FFFD, 'A'.
        if (!ok) {
            out += static_cast<wchar_t>(0xFFFD);
            ++i;
            continue;
        }
        if (c >= 0x10000) {
            // U+1F600 less 0x10000 is 0xF600: the top ten bits give 0xD83D, the low ten 0xDE00.
            out += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<wchar_t>(c);
        }
        i += n;
    }
    return out;
}

std::string Utf16ToUtf8(std::wstring_view utf16)
{
    std::string out;
    for (size_t i = 0; i < utf16.size(); ++i) {
        // wchar_t may be wider than 16 bits or signed; the mask keeps just the code unit.
        char32_t c = static_cast<char32_t>(utf16[i]) & 0xFFFF;
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() &&
            (static_cast<char32_t>(utf16[i + 1]) & 0xFC00) == 0xDC00) {
            c = 0x10000 + ((c - 0xD800) << 10) + ((static_cast<char32_t>(utf16[i + 1]) & 0xFFFF) - 0xDC00);
            // The low half was used up with the high one, so the loop must not see it again as a
            // lone surrogate.
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace plat
