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

}  // namespace harness
