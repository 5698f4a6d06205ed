// What the rest of the core asks of the window side (user.cpp).
#pragma once

#include <windows.h>

namespace plat {

void ResetWindowState();  // windows, classes, queue, keys, cursor: as at program start

// A window that exists now: DirectDraw takes only those.
bool IsLiveWindow(HWND hWnd);

}  // namespace plat
