// Text in UTF-16, as the W calls take it: Shift-JIS converted by MultiByteToWideChar, titles set
// through DefWindowProcW, message boxes through MessageBoxW.
#include <windows.h>

#include "core/codecs/codepage.h"
#include "core/testing/testing.h"
#include "headless/headless.h"
#include "support/fresh_start.h"
#include "support/game_harness.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <iconv.h>

namespace {

// Four characters of two bytes each, all with lead byte 0x83, so a conversion that includes the
// terminator gives 4 + 1 = 5 units.
const char kTitle[] = "\x83\x76\x83\x8D\x83\x81\x83\x4E";  // "プロメク" in the ANSI code page

// Reads exactly n units and does not stop at a zero, so an embedded zero stays visible. As ints,
// the units compare directly with the number lists in the cases.
std::vector<int> Units(const WCHAR* w, int n)
{
    std::vector<int> out;
    for (int i = 0; i < n; ++i) out.push_back(static_cast<int>(w[i]));
    return out;
}

TEST(WideText, MultiByteToWideCharConvertsShiftJisWhole)
{
    const struct {
        const char* name;
        UINT codePage;
        const char* bytes;
        // A length of -1 takes the bytes up to and including the terminator; other lengths count
        // bytes. The room counts WCHARs, and must stay within the 16 that the test's buffer holds.
        int length, room;
        // Units written, or units needed when the room is 0; a result of 0 means the call failed.
        int result;
        std::vector<int> units;  // what the buffer holds after the call, its first `result` units
    } kCases[] = {
        {"the title with its zero", 932, kTitle, -1, 16, 5, {0x30D7, 0x30ED, 0x30E1, 0x30AF, 0}},
        {"the ANSI code page is 932", CP_ACP, kTitle, -1, 16, 5, {0x30D7, 0x30ED, 0x30E1, 0x30AF, 0}},
        {"a length given: no zero", 932, "SetDisplayMode", 3, 16, 3, {'S', 'e', 't'}},
        {"half-width katakana, one byte each", 932, "\xB1\xDD", 2, 4, 2, {0xFF71, 0xFF9D}},
        {"a lead byte cut off", 932, "a\x83", 2, 4, 2, {'a', 0xFFFD}},
        {"an embedded zero is text", 932, "a\0b", 3, 4, 3, {'a', 0, 'b'}},
        {"room 0 asks for the size", 932, kTitle, -1, 0, 5, {}},
        {"one unit short: nothing", 932, kTitle, -1, 4, 0, {}},
        {"another code page", 1252, "abc", -1, 16, 0, {}},
        {"UTF-8 is not offered", 65001, "abc", -1, 16, 0, {}},
        {"no bytes", 932, "abc", 0, 16, 0, {}},
        {"a length below -1", 932, "abc", -2, 16, 0, {}},
    };
    for (const auto& c : kCases) {
        harness::FreshStart();
        WCHAR buffer[16];
        // No case expects 0x2A as its first unit, so finding it there after a failed call shows
        // that the start of the buffer was left alone.
        std::fill(std::begin(buffer), std::end(buffer), WCHAR(0x2A));
        // With room 0 the call gets a null buffer and only counts: the title gives 5. With room 4
        // the same title gives 0, because its terminator no longer fits.
        const int got = MultiByteToWideChar(c.codePage, 0, c.bytes, c.length, c.room ? buffer : nullptr, c.room);
        EXPECT_EQ(got, c.result) << c.name;
        if (c.room > 0 && got > 0) { EXPECT_EQ(Units(buffer, got), c.units) << c.name; }
        // Whatever fails writes nothing.
        if (got == 0 && c.room > 0) { EXPECT_EQ(buffer[0], WCHAR(0x2A)) << c.name; }
    }
    EXPECT_EQ(MultiByteToWideChar(932, 0, nullptr, -1, nullptr, 0), 0);
}

TEST(WideText, Utf16AndUtf8RoundTheWholeRangeAndMarkWhatIsBroken)
{
    // Broken input costs one U+FFFD per rejected byte, so "a\xE3\x83" becomes three units. Those
    // rows cannot round trip, since the original bytes are gone. Each wstring element is one
    // UTF-16 unit: U+1F600 less 0x10000 is 0xF600, whose upper bits give 0xD83D and lower ten bits
    // 0xDE00.
    const struct { const char* name; std::string utf8; std::wstring utf16; bool roundTrip; } kCases[] = {
        {"ascii", "plomek", L"plomek", true},
        {"katakana", "プロメク", {0x30D7, 0x30ED, 0x30E1, 0x30AF}, true},
        {"two bytes", "\xC3\xA9", {0xE9}, true},
        {"past the BMP: a surrogate pair", "\xF0\x9F\x98\x80", {0xD83D, 0xDE00}, true},
        {"an overlong zero", "\xC0\x80", {0xFFFD, 0xFFFD}, false},
        {"a character cut off", "a\xE3\x83", {'a', 0xFFFD, 0xFFFD}, false},
        {"an encoded surrogate", "\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}, false},
        {"past U+10FFFF", "\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}, false},
        {"no lead byte of UTF-8", "\xF8\x88z\xFF", {0xFFFD, 0xFFFD, 'z', 0xFFFD}, false},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(plat::Utf8ToUtf16(c.utf8), c.utf16) << c.name;
        if (c.roundTrip) { EXPECT_EQ(plat::Utf16ToUtf8(c.utf16), c.utf8) << c.name; }
    }
    // A surrogate without its partner cannot be written in UTF-8.
    EXPECT_EQ(plat::Utf16ToUtf8(std::wstring{0xD83D, 'x'}), "\xEF\xBF\xBDx");
    // A low half on its own is replaced just like a high half; in the check before, the x that
    // follows the broken half survives.
    EXPECT_EQ(plat::Utf16ToUtf8(std::wstring{0xDE00}), "\xEF\xBF\xBD");
}

LRESULT CALLBACK AnsiProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

TEST(WideText, ATitleSetInUtf16ShowsBeforeAndAfterTheWindowOpens)
{
    harness::FreshStart();
    WNDCLASSA wc{};
    wc.lpfnWndProc = AnsiProc;
    wc.lpszClassName = "plomek";
    ASSERT_NE(RegisterClassA(&wc), 0);
    // Created with bytes that are no title at all, then given the real one before it is shown.
    HWND h = CreateWindowExA(0, "plomek", "\xFF", WS_POPUP, 0, 0, 640, 480, NULL, NULL, NULL, NULL);
    ASSERT_NE(h, nullptr);
    // WM_SETTEXT carries no length, so the array needs its own closing zero.
    const WCHAR title[] = {0x30D7, 0x30ED, 0x30E1, 0x30AF, 0};
    EXPECT_EQ(DefWindowProcW(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(title)), TRUE);
    ShowWindow(h, SW_SHOW);
    EXPECT_EQ(headless::WindowTitle(), "プロメク");
    // Once open, the shown title changes with it, through either call.
    EXPECT_EQ(DefWindowProcW(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"plomek")), TRUE);
    EXPECT_EQ(headless::WindowTitle(), "plomek");
    // The A call reads the same message's text as code page bytes, so it takes kTitle where the W
    // call takes UTF-16 units.
    EXPECT_EQ(DefWindowProcA(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(kTitle)), TRUE);
    EXPECT_EQ(headless::WindowTitle(), "プロメク");
    // A null text is accepted and clears the title.
    EXPECT_EQ(DefWindowProcW(h, WM_SETTEXT, 0, 0), TRUE);
    EXPECT_EQ(headless::WindowTitle(), "");
    // What CreateWindowExA was given stays on record as it was.
    ASSERT_EQ(plat::CreatedWindows().size(), 1u);
    // Four title changes later, the record still holds the single byte passed at creation.
    EXPECT_EQ(plat::CreatedWindows()[0].title, "\xFF");
    // Without a window the message is refused, even though the text is valid.
    EXPECT_EQ(DefWindowProcW(NULL, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(title)), 0);
}

TEST(WideText, MessageBoxWShowsItsTextAsUtf8)
{
    harness::FreshStart();
    const WCHAR caption[] = {0x30D7, 0x30ED, 0x30E1, 0x30AF, 0};
    // Capture has to start before the first box, as both boxes' lines are compared in one string.
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxW(NULL, L"SetDisplayMode FAILED", caption, MB_OK), IDOK);
    // A null caption is shown as "Error" and a null text as nothing, giving the line "Error: ".
    EXPECT_EQ(MessageBoxW(NULL, nullptr, nullptr, MB_OK), IDOK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "プロメク: SetDisplayMode FAILED\nError: \n");
    ASSERT_EQ(headless::MessageBoxes().size(), 2u);
    EXPECT_EQ(headless::MessageBoxes()[0].caption, "プロメク");
    EXPECT_EQ(headless::MessageBoxes()[0].text, "SetDisplayMode FAILED");
}

}  // namespace

namespace {

// Serves as the independent reference for ShiftJisToUtf8. Failures come back as text in
// parentheses, so they show up in a mismatch message.
std::string ByTheCLibrary(const std::string& bytes)
{
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) return "(no converter)";
    // Four output bytes per input byte is ample: a half-width katakana grows from one byte to
    // three. The extra 4 keep the buffer non-empty for empty input.
    std::string out(bytes.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size(), outLeft = out.size();
    char* o = out.data();
    const size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
    // Closed before the result is looked at, so the failure return does not leak the descriptor.
    iconv_close(cd);
    if (r == static_cast<size_t>(-1)) return "(not converted)";
    // iconv lowers outLeft as it writes, so the difference is the length produced.
    out.resize(out.size() - outLeft);
    return out;
}

}  // namespace

// ASCII and katakana are decoded without the C library's converter (its tables cost some 100 kB
// once loaded), to the same text as it gives; starting with the title leaves it unloaded.
TEST(WideText, KatakanaAndAsciiAsTheConverterHasThemWithoutLoadingIt)
{
    // A converter loaded by an earlier test would stay mapped and spoil the check below, hence a
    // process of its own.
    harness::InFreshProcess([] {
        std::string ascii, halfWidth, fullWidth;
        for (int b = 1; b < 0x80; ++b) ascii += static_cast<char>(b);
        for (int b = 0xA1; b <= 0xDF; ++b) halfWidth += static_cast<char>(b);
        // Trail bytes 0x40 to 0x96 without 0x7F make 86 two-byte characters.
        for (int t = 0x40; t <= 0x96; ++t)
            if (t != 0x7F) fullWidth += std::string{'\x83', static_cast<char>(t)};
        // Must run before the maps are read, and before ByTheCLibrary, which loads the converter
        // itself.
        EXPECT_EQ(plat::ShiftJisToUtf8(kTitle), "プロメク");
        std::ifstream maps("/proc/self/maps");
        const std::string loaded{std::istreambuf_iterator<char>(maps), std::istreambuf_iterator<char>()};
        EXPECT_EQ(loaded.find("CP932"), std::string::npos) << "the title loaded the converter";
        // The joined text also checks the changes between one-byte and two-byte characters within
        // a single string.
        for (const std::string& text : {ascii, halfWidth, fullWidth, ascii + fullWidth + halfWidth})
            EXPECT_EQ(plat::ShiftJisToUtf8(text), ByTheCLibrary(text)) << text.size() << " bytes";
        // Anything else still goes through the converter.
        EXPECT_EQ(plat::ShiftJisToUtf8("\x88\x9F"), "亜");
    });
}
