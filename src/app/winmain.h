#pragma once
#include <windows.h>

extern BOOL       g_bActive;     // the application is the active one: frames run
extern const char g_szTitle[];   // "プロメク" in the Shift-JIS code page

HRESULT InitWindowAndDisplay(HINSTANCE hInstance, int nCmdShow);
LRESULT CALLBACK GameWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
