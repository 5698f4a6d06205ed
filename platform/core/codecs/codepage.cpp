// Shift-JIS (code page 932) to UTF-8.
#include "core/codecs/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>

namespace plat {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

class Converter {
public:
    // Some C libraries (musl, under emscripten) know the code page only by its older name.
    Converter() : cd_(iconv_open("UTF-8", "CP932"))
    {
        if (!ok()) cd_ = iconv_open("UTF-8", "SHIFT_JIS");
    }
    ~Converter()
    {
        if (ok()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

// Without the converter at least ASCII survives.
std::string AsciiOnly(std::string_view ansi)
{
    std::string out;
    for (char c : ansi) {
        if (static_cast<unsigned char>(c) < 0x80) out += c;
        else out += kReplacement;
    }
    return out;
}

void AppendUtf8(std::string& out, uint32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Text of ASCII and katakana (the game's title), decoded without the C library's converter, whose
// tables for the code page cost some 100 kB once loaded. False for anything else.
bool DecodeKana(std::string_view ansi, std::string& out)
{
    for (size_t i = 0; i < ansi.size(); ++i) {
        const auto b = static_cast<unsigned char>(ansi[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
        } else if (b >= 0xA1 && b <= 0xDF) {
            AppendUtf8(out, 0xFF61 + (b - 0xA1u));  // half-width katakana
        } else if (b == 0x83 && i + 1 < ansi.size()) {
            // Row 5 of JIS X 0208, full-width katakana in Unicode's order, 0x7F left out.
            const auto t = static_cast<unsigned char>(ansi[++i]);
            if (t >= 0x40 && t <= 0x7E) AppendUtf8(out, 0x30A1 + (t - 0x40u));
            else if (t >= 0x80 && t <= 0x96) AppendUtf8(out, 0x30A1 + (t - 0x41u));
            else return false;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string ShiftJisToUtf8(std::string_view ansi)
{
    if (std::string kana; DecodeKana(ansi, kana)) return kana;
    static Converter conv;
    if (!conv.ok()) return AsciiOnly(ansi);
    iconv(conv.get(), nullptr, nullptr, nullptr, nullptr);

    std::string out;
    char buffer[256];
    // iconv's interface is not const-correct; it never writes through the input pointer.
    char* in = const_cast<char*>(ansi.data());
    size_t inLeft = ansi.size();
    while (inLeft > 0) {
        char* o = buffer;
        size_t oLeft = sizeof buffer;
        const size_t r = iconv(conv.get(), &in, &inLeft, &o, &oLeft);
        out.append(buffer, static_cast<size_t>(o - buffer));
        if (r != static_cast<size_t>(-1)) continue;
        if (errno == E2BIG) continue;
        // EILSEQ, or EINVAL for a lead byte cut off at the end: one byte becomes one U+FFFD.
        out += kReplacement;
        ++in;
        --inLeft;
        iconv(conv.get(), nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}

}  // namespace plat
