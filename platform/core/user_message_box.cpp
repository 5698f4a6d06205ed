// Message boxes: the text on standard error, and in a box where the backend can show one.
#include <windows.h>

#include "core/backend.h"
#include "core/codepage.h"
#include "core/testing.h"

#include <cstdio>
#include <string>

using namespace plat;

int WINAPI MessageBoxA(HWND, LPCSTR lpText, LPCSTR lpCaption, UINT)
{
    if (auto f = InjectedFault("MessageBoxA")) return static_cast<int>(*f);
    const std::string text = AnsiToUtf8(lpText ? lpText : "");
    const std::string caption = AnsiToUtf8(lpCaption ? lpCaption : "Error");
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
    backend::ShowMessage(text, caption);
    return IDOK;
}
