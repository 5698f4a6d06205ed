// Shift-JIS (code page 932) to UTF-8.
#include "core/codecs/codepage.h"

#include <iconv.h>

#include <cerrno>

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

}  // namespace

std::string ShiftJisToUtf8(std::string_view ansi)
{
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
