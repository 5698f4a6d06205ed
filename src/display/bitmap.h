#pragma once
#include <windows.h>
#include <ddraw.h>

// Pictures are tried as a bitmap resource of the program first, then as a file.
IDirectDrawSurface4* DDLoadBitmap(IDirectDraw4* pdd, LPCSTR szBitmap, int dx, int dy);
HRESULT              DDRefreshBitmap(IDirectDrawSurface4* pdds, LPCSTR szBitmap);
HRESULT              DDCopyBitmap(IDirectDrawSurface4* pdds, HBITMAP hbm, int x, int y, int dx, int dy);
IDirectDrawPalette*  DDPaletteFromBitmap(IDirectDraw4* pdd, LPCSTR szBitmap);
DWORD                DDPixelValueOf(IDirectDrawSurface4* pdds, COLORREF rgb);
HRESULT              DDApplyColorKey(IDirectDrawSurface4* pdds, COLORREF rgb);
