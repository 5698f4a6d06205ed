// GDI: bitmaps, device contexts, stretching copies, pixels and text.
#include <windows.h>

#include "core/surface_dc.h"

#include <array>

namespace plat {

namespace {
std::array<PALETTEENTRY, 256> g_displayPalette{};
}

HDC OpenSurfaceDC(const PixelView&) { return NULL; }
void CloseSurfaceDC(HDC) {}
void SetDisplayPalette(std::span<const PALETTEENTRY, 256> entries)
{
    for (size_t i = 0; i < 256; ++i) g_displayPalette[i] = entries[i];
}
std::span<const PALETTEENTRY, 256> DisplayPalette() { return g_displayPalette; }

}  // namespace plat

HGDIOBJ WINAPI GetStockObject(int) { return NULL; }
HANDLE WINAPI LoadImageA(HINSTANCE, LPCSTR, UINT, int, int, UINT) { return NULL; }
int WINAPI GetObjectA(HANDLE, int, LPVOID) { return 0; }
BOOL WINAPI DeleteObject(HGDIOBJ) { return FALSE; }
HDC WINAPI CreateCompatibleDC(HDC) { return NULL; }
HGDIOBJ WINAPI SelectObject(HDC, HGDIOBJ) { return NULL; }
BOOL WINAPI DeleteDC(HDC) { return FALSE; }
BOOL WINAPI StretchBlt(HDC, int, int, int, int, HDC, int, int, int, int, DWORD) { return FALSE; }
COLORREF WINAPI GetPixel(HDC, int, int) { return CLR_INVALID; }
COLORREF WINAPI SetPixel(HDC, int, int, COLORREF) { return CLR_INVALID; }
COLORREF WINAPI SetBkColor(HDC, COLORREF) { return CLR_INVALID; }
COLORREF WINAPI SetTextColor(HDC, COLORREF) { return CLR_INVALID; }
int WINAPI SetBkMode(HDC, int) { return 0; }
BOOL WINAPI TextOutA(HDC, int, int, LPCSTR, int) { return FALSE; }
