// The cursor and the program's icon.
#include "core/win32/user_state.h"

namespace plat::user {

HICON__ g_appIcon{};
std::optional<IconImage> g_appIconImage;

namespace {

constexpr int kAppIconId = 101;
HICON__   g_arrow{};
HCURSOR   g_cursor = &g_arrow;  // the arrow, as on a fresh desktop

}  // namespace

void SendSetCursor(HWND h)
{
    SendMessageA(h, WM_SETCURSOR, reinterpret_cast<WPARAM>(h), kHitClient | (LPARAM{kMouseMove} << 16));
}

void ResetCursor()
{
    g_cursor = &g_arrow;
}

}  // namespace plat::user

using namespace plat;
using namespace plat::user;

HICON WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName)
{
    // Icons are integer resources of the program's own table; it holds one, decoded once.
    if (!hInstance || hInstance != GetModuleHandleA(nullptr) || !IS_INTRESOURCE(lpIconName)) return nullptr;
    const int id = static_cast<int>(reinterpret_cast<uintptr_t>(lpIconName));
    if (id != kAppIconId) return nullptr;
    if (!g_appIconImage) {
        const auto bytes = FindProgramResource(id, kIconResource);
        if (!bytes) return nullptr;
        g_appIconImage = DecodeIcon(*bytes);
        if (!g_appIconImage) return nullptr;
    }
    return &g_appIcon;
}

HCURSOR WINAPI LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName)
{
    if (!hInstance && lpCursorName == IDC_ARROW) return &g_arrow;
    return nullptr;
}

HCURSOR WINAPI SetCursor(HCURSOR hCursor)
{
    const HCURSOR previous = g_cursor;
    g_cursor = hCursor;
    if ((previous != nullptr) != (hCursor != nullptr)) backend::ShowCursor(hCursor != nullptr);
    return previous;
}
