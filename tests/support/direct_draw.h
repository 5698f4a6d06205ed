// DirectDraw objects for tests and benchmarks that drive the layer's DirectDraw directly.
#pragma once

#include <windows.h>
#include <ddraw.h>

namespace harness {

// An offscreen plain surface's description: 8-bit palette indices, or 32-bit 0x00RRGGBB.
inline DDSURFACEDESC2 OffscreenDesc(DWORD width, DWORD height, int bits = 8)
{
    DDSURFACEDESC2 d = {};
    d.dwSize = sizeof(d);
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    d.dwWidth = width;
    d.dwHeight = height;
    if (bits == 32) {
        d.dwFlags |= DDSD_PIXELFORMAT;
        d.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
        d.ddpfPixelFormat.dwFlags = DDPF_RGB;
        d.ddpfPixelFormat.dwRGBBitCount = 32;
    }
    return d;
}

// The game's flipping chain: the primary surface with one back buffer.
inline DDSURFACEDESC2 FlippingPrimaryDesc()
{
    DDSURFACEDESC2 d = {};
    d.dwSize = sizeof(d);
    d.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    d.dwBackBufferCount = 1;
    return d;
}

// DirectDrawCreate, then IDirectDraw4 of it as the game asks for it; null when either fails.
inline IDirectDraw4* NewDirectDraw4()
{
    LPDIRECTDRAW dd = nullptr;
    if (DirectDrawCreate(NULL, &dd, NULL) != DD_OK) return nullptr;
    IDirectDraw4* dd4 = nullptr;
    if (dd->QueryInterface(IID_IDirectDraw4, reinterpret_cast<LPVOID*>(&dd4)) != DD_OK) dd4 = nullptr;
    dd->Release();
    return dd4;
}

// The game's own start on DirectDraw `dd`: a popup window of class `className` (registered here),
// exclusive 640 x 480 x 8 on it, and the primary with its back buffer. The first step that fails
// answers for the whole.
inline HRESULT TakeDisplay(IDirectDraw4* dd, const char* className, LPDIRECTDRAWSURFACE4* front,
                           LPDIRECTDRAWSURFACE4* back)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = className;
    RegisterClassA(&wc);
    HWND hwnd = CreateWindowExA(0, className, "", WS_POPUP, 0, 0, 640, 480, NULL, NULL, NULL, NULL);
    if (!hwnd) return DDERR_GENERIC;
    HRESULT hr = dd->SetCooperativeLevel(hwnd, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN);
    if (hr == DD_OK) hr = dd->SetDisplayMode(640, 480, 8, 0, 0);
    DDSURFACEDESC2 d = FlippingPrimaryDesc();
    if (hr == DD_OK) hr = dd->CreateSurface(&d, front, NULL);
    DDSCAPS2 caps = {DDSCAPS_BACKBUFFER, 0, 0, 0};
    if (hr == DD_OK) hr = (*front)->GetAttachedSurface(&caps, back);
    return hr;
}

}  // namespace harness
