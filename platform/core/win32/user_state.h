// What the window side's files share: user_windows.cpp (classes, windows, activation),
// user_queue.cpp (the message queue and the backend's events), user_keyboard.cpp (the keys),
// user_cursor.cpp (cursor and icon) and user_message_box.cpp. One thread; window procedures are
// called straight from here, also from inside sending calls.
#pragma once

#include <windows.h>

#include "core/backend.h"
#include "core/win32/resources.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace plat::user {

constexpr UINT   kMouseMove = 0x0200;  // WM_MOUSEMOVE, only named in WM_SETCURSOR's lParam
constexpr LPARAM kHitClient = 1;       // HTCLIENT
constexpr WPARAM kKeyF4 = 0x73;        // VK_F4
constexpr LPARAM kAltHeld = LPARAM{1} << 29;  // a key message's context bit

struct WindowClass {
    WNDCLASSA   wc{};
    std::string name;
    std::string menuName;
};

struct Window {
    bool        used = false;
    bool        visible = false;
    bool        destroying = false;
    uint16_t    generation = 0;
    size_t      cls = 0;
    WNDPROC     proc = nullptr;
    DWORD       style = 0;
    DWORD       exStyle = 0;
    std::string title;  // UTF-8, as the backend shows it
    int         x = 0, y = 0, width = 0, height = 0;
};

// Windows and classes (user_windows.cpp).
extern std::vector<WindowClass> g_classes;
extern HWND g_main;   // the window the backend shows
extern HWND g_focus;
extern bool g_appActive;
Window* Find(HWND h);  // the live window of a handle, or null for a stale or made-up one
void SetAppActive(bool active, bool send);

// The queue (user_queue.cpp).
bool Post(HWND h, UINT message, WPARAM wParam, LPARAM lParam);
void DropMessagesFor(HWND h);
void Pump(bool sendActivation = false);  // every event the backend has, handled
void ResetQueue();

// The one reason told on standard error (user_message_box.cpp).
void ResetMessageBoxes();

// The keyboard (user_keyboard.cpp).
extern std::array<BYTE, 256> g_keys;
void KeyEvent(int vk, bool down);
void ResetKeyboard();

// Cursor and icon (user_cursor.cpp).
extern HICON__ g_appIcon;
extern std::optional<IconImage> g_appIconImage;  // what g_appIcon shows
void SendSetCursor(HWND h);
void ResetCursor();

}  // namespace plat::user
