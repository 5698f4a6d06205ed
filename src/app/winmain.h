#pragma once
#include <windows.h>

extern BOOL       g_bActive;     // the application is the active one: frames run
extern const char g_szTitle[];   // "プロメク" in the Shift-JIS code page

// Shift-JIS text, such as the title, as UTF-16 in a buffer of cch characters; FALSE if it does not fit.
BOOL ShiftJisToWide(LPCSTR szText, WCHAR* pwszOut, int cch);

HRESULT InitWindowAndDisplay(HINSTANCE hInstance, int nCmdShow);
LRESULT CALLBACK GameWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
