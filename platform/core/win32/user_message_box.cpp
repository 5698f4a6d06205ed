// Message boxes: the text on standard error, and in a box where the backend can show one.
#include <windows.h>

#include "core/backend.h"
#include "core/codecs/codepage.h"
#include "core/win32/kernel.h"
#include "core/testing/testing.h"
#include "core/win32/user.h"
#include "core/win32/user_state.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace plat {
namespace {

bool g_toldWhyNot = false;

}  // namespace

void TellWhyNot(std::string_view why)
{
    if (g_toldWhyNot) return;
    g_toldWhyNot = true;
    std::fprintf(stderr, "plomek: %.*s\n", static_cast<int>(why.size()), why.data());
    std::fflush(stderr);
}

bool ToldWhyNot()
{
    return g_toldWhyNot;
}

namespace user {

void ResetMessageBoxes()
{
    g_toldWhyNot = false;
}

}  // namespace user
}  // namespace plat

using namespace plat;

namespace {

int ShowBox(const std::string& text, const std::string& caption)
{
    // Once the reason is on standard error, the step that failed of it would only repeat it.
    if (!ToldWhyNot()) {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        std::fflush(stderr);
    }
    backend::ShowMessage(text, caption);
    return IDOK;
}

}  // namespace

int WINAPI MessageBoxA(HWND, LPCSTR lpText, LPCSTR lpCaption, UINT)
{
    if (auto f = InjectedFault("MessageBoxA")) return static_cast<int>(*f);
    return ShowBox(AnsiToUtf8(lpText ? lpText : ""), AnsiToUtf8(lpCaption ? lpCaption : "Error"));
}

int WINAPI MessageBoxW(HWND, LPCWSTR lpText, LPCWSTR lpCaption, UINT)
{
    if (auto f = InjectedFault("MessageBoxW")) return static_cast<int>(*f);
    return ShowBox(Utf16ToUtf8(lpText ? lpText : L""), Utf16ToUtf8(lpCaption ? lpCaption : L"Error"));
}
