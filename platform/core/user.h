// What a backend may reach of the core's window and kernel side: used by the headless backend to
// give each test a fresh start and to see what the program asked for.
#pragma once

#include <windows.h>

#include <span>
#include <string>
#include <string_view>

namespace plat {

void ResetWindowState();  // windows, classes, queue, keys, cursor: as at program start
void ResetKernelState();  // open files closed

// What CreateWindowExA was given, one entry per window created since the last reset.
struct WindowRecord {
    std::string className;
    std::string title;     // the bytes as passed, in the ANSI code page
    DWORD       style = 0;
    DWORD       exStyle = 0;
    int         x = 0, y = 0, width = 0, height = 0;
};
std::span<const WindowRecord> CreatedWindows();

// A window that exists now: DirectDraw takes only those.
bool IsLiveWindow(HWND hWnd);

// Called with every OutputDebugStringA text, besides standard error; null for none.
void SetDebugListener(void (*listener)(std::string_view text));

}  // namespace plat
