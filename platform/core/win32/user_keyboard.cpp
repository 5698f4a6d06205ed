// The keyboard as the game reads it: key messages, the state array and characters.
#include "core/win32/user_state.h"

#include "core/win32/user.h"

#include "core/testing/testing.h"

#include <cstring>

namespace plat::user {

std::array<BYTE, 256> g_keys{};

namespace {

// Keys that went down since the last GetKeyboardState: a tap between two reads still reads as held once.
std::array<bool, 256> g_pressedSinceRead{};
plat::KeyReadHook g_keyReadHook = nullptr;

}  // namespace

void KeyEvent(int vk, bool down)
{
    if (vk <= 0 || vk > 255) return;
    BYTE& k = g_keys[static_cast<size_t>(vk)];
    const bool wasDown = (k & 0x80) != 0;
    if (down) {
        if (!wasDown) k ^= 0x01;
        k |= 0x80;
        // Keys pressed while another program has the focus are not the game's to see.
        if (g_appActive) g_pressedSinceRead[static_cast<size_t>(vk)] = true;
    } else {
        k &= static_cast<BYTE>(~0x80);
    }
    // Repeat count 1; bit 29 while Alt is held; bit 30 the previous state; bit 31 set for a release.
    // With Alt held, or for Alt itself, keys are system keys, as on Windows.
    const bool altHeld = (g_keys[VK_MENU] & 0x80) != 0;
    const bool alt = altHeld || vk == VK_MENU;
    uint32_t bits = 1;
    if (altHeld) bits |= 1u << 29;
    if (wasDown) bits |= 1u << 30;
    if (!down) bits |= 1u << 31;
    const UINT message = alt ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
    const HWND target = Find(g_focus) ? g_focus : g_main;
    if (Find(target)) Post(target, message, static_cast<WPARAM>(vk), static_cast<LPARAM>(bits));
}

void ResetKeyboard()
{
    g_keys.fill(0);
    g_pressedSinceRead.fill(false);
}

}  // namespace plat::user

void plat::SetKeyReadHook(KeyReadHook hook)
{
    user::g_keyReadHook = hook;
}

using namespace plat;
using namespace plat::user;

BOOL WINAPI TranslateMessage(const MSG* lpMsg)
{
    if (!lpMsg) return FALSE;
    if (lpMsg->message == WM_KEYUP || lpMsg->message == WM_SYSKEYDOWN || lpMsg->message == WM_SYSKEYUP) return TRUE;
    if (lpMsg->message != WM_KEYDOWN) return FALSE;
    const WPARAM vk = lpMsg->wParam;
    const bool shift = (g_keys[VK_SHIFT] & 0x80) != 0;
    int ch = 0;
    if (vk >= 'A' && vk <= 'Z') ch = static_cast<int>(shift ? vk : vk + ('a' - 'A'));
    else if (vk >= '0' && vk <= '9' && !shift) ch = static_cast<int>(vk);
    else if (vk == VK_SPACE || vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_TAB || vk == VK_BACK) ch = static_cast<int>(vk);
    if (ch) Post(lpMsg->hwnd, WM_CHAR, static_cast<WPARAM>(ch), lpMsg->lParam);
    return TRUE;
}

BOOL WINAPI GetKeyboardState(PBYTE lpKeyState)
{
    if (!lpKeyState) return FALSE;
    if (auto f = InjectedFault("GetKeyboardState")) return static_cast<BOOL>(*f);
    std::memcpy(lpKeyState, g_keys.data(), g_keys.size());
    for (size_t vk = 0; vk < g_keys.size(); ++vk) {
        if (g_pressedSinceRead[vk]) lpKeyState[vk] |= 0x80;
    }
    g_pressedSinceRead.fill(false);
    if (g_keyReadHook) g_keyReadHook(std::span<const BYTE, 256>(lpKeyState, 256));
    return TRUE;
}
