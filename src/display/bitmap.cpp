#include "display/bitmap.h"

#include "display/display.h"

#include <stddef.h>
#include <string.h>

static HBITMAP LoadPicture(LPCSTR szBitmap, int dx, int dy)
{
    HBITMAP hbm = (HBITMAP)LoadImageA(GetModuleHandleA(NULL), szBitmap, IMAGE_BITMAP, dx, dy,
                                      LR_CREATEDIBSECTION);
    if (hbm == NULL)
        hbm = (HBITMAP)LoadImageA(NULL, szBitmap, IMAGE_BITMAP, dx, dy,
                                  LR_LOADFROMFILE | LR_CREATEDIBSECTION);
    return hbm;
}

IDirectDrawSurface4* DDLoadBitmap(IDirectDraw4* pdd, LPCSTR szBitmap, int dx, int dy)
{
    HBITMAP hbm = LoadPicture(szBitmap, dx, dy);
    if (hbm == NULL)
        return NULL;

    BITMAP bm = {};
    GetObjectA(hbm, sizeof(bm), &bm);

    DDSURFACEDESC2 ddsd = {};
    ddsd.dwSize = sizeof(ddsd);
    ddsd.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    ddsd.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    ddsd.dwWidth = bm.bmWidth;
    ddsd.dwHeight = bm.bmHeight;

    IDirectDrawSurface4* pdds = NULL;
    if (pdd->CreateSurface(&ddsd, &pdds, NULL) != DD_OK) {
        DeleteObject(hbm);
        return NULL;
    }

    // A failed copy still leaves a usable surface of the right size.
    DDCopyBitmap(pdds, hbm, 0, 0, 0, 0);
    DeleteObject(hbm);
    return pdds;
}

HRESULT DDRefreshBitmap(IDirectDrawSurface4* pdds, LPCSTR szBitmap)
{
    HBITMAP hbm = LoadPicture(szBitmap, 0, 0);
    if (hbm == NULL) {
        OutputDebugStringA("handle is null\n");
        return E_FAIL;
    }

    HRESULT hr = DDCopyBitmap(pdds, hbm, 0, 0, 0, 0);
    if (hr != DD_OK)
        OutputDebugStringA("ddcopybitmap failed\n");
    DeleteObject(hbm);
    return hr;
}

HRESULT DDCopyBitmap(IDirectDrawSurface4* pdds, HBITMAP hbm, int x, int y, int dx, int dy)
{
    if (hbm == NULL || pdds == NULL)
        return E_FAIL;

    // The surface may have been lost: it is brought back first, and the copy goes ahead whatever
    // Restore says (GetDC below fails on a surface still lost).
    pdds->Restore();

    HDC hdcImage = CreateCompatibleDC(NULL);
    if (hdcImage == NULL)
        OutputDebugStringA("createcompatible dc failed\n");
    SelectObject(hdcImage, hbm);

    BITMAP bm = {};
    GetObjectA(hbm, sizeof(bm), &bm);
    if (dx == 0)
        dx = bm.bmWidth;
    if (dy == 0)
        dy = bm.bmHeight;

    DDSURFACEDESC2 ddsd = {};
    ddsd.dwSize = sizeof(ddsd);
    ddsd.dwFlags = DDSD_HEIGHT | DDSD_WIDTH;
    pdds->GetSurfaceDesc(&ddsd);

    HDC hdc;
    HRESULT hr = pdds->GetDC(&hdc);
    if (hr == DD_OK) {
        StretchBlt(hdc, 0, 0, ddsd.dwWidth, ddsd.dwHeight, hdcImage, x, y, dx, dy, SRCCOPY);
        pdds->ReleaseDC(hdc);
    }

    DeleteDC(hdcImage);
    return hr;
}

// 3-3-2 levels: bits 7-5 red, 4-2 green, 1-0 blue.
static void FillDefaultRamp(PALETTEENTRY ape[256])
{
    for (int i = 0; i < 256; i++) {
        ape[i].peRed = (BYTE)(((i >> 5) & 7) * 255 / 7);
        ape[i].peGreen = (BYTE)(((i >> 2) & 7) * 255 / 7);
        ape[i].peBlue = (BYTE)((i & 3) * 255 / 3);
        ape[i].peFlags = 0;
    }
}

static int ColourCount(DWORD biClrUsed, WORD biBitCount)
{
    int n = biClrUsed != 0 ? (biClrUsed > 256 ? 256 : (int)biClrUsed) : 1 << biBitCount;
    return n > 256 ? 256 : n;
}

static void ReadResourceColours(HRSRC hrsrc, PALETTEENTRY ape[256])
{
    const BYTE* pData = (const BYTE*)LockResource(LoadResource(NULL, hrsrc));
    if (pData == NULL) {
        OutputDebugStringA("lock resource failed\n");
        return;
    }

    // The resource's own size bounds every read: a short or lying header reads nothing past it.
    DWORD cbData = SizeofResource(NULL, hrsrc);
    if (cbData < sizeof(BITMAPINFOHEADER))
        return;
    BITMAPINFOHEADER bi;
    memcpy(&bi, pData, sizeof(bi));
    if (bi.biSize < sizeof(BITMAPINFOHEADER) || bi.biBitCount > 8 || bi.biSize > cbData)
        return;

    int n = ColourCount(bi.biClrUsed, bi.biBitCount);
    if ((DWORD)n > (cbData - bi.biSize) / sizeof(RGBQUAD))
        n = (int)((cbData - bi.biSize) / sizeof(RGBQUAD));

    const BYTE* pTable = pData + bi.biSize;
    for (int i = 0; i < n; i++) {
        RGBQUAD q;
        memcpy(&q, pTable + i * sizeof(RGBQUAD), sizeof(q));
        ape[i].peRed = q.rgbRed;
        ape[i].peGreen = q.rgbGreen;
        ape[i].peBlue = q.rgbBlue;
        ape[i].peFlags = 0;
    }
}

static void ReadFileColours(HFILE fh, PALETTEENTRY ape[256])
{
    BITMAPFILEHEADER bf;
    BITMAPINFOHEADER bi = {};
    // A read that fails gives no colours: the reads after it would start in the wrong place.
    if (_lread(fh, &bf, sizeof(bf)) == (UINT)HFILE_ERROR)
        return;
    UINT cbInfo = _lread(fh, &bi, sizeof(bi));
    if (cbInfo == (UINT)HFILE_ERROR)
        return;
    // The table goes over the entries as read: what the file does not hold keeps the ramp.
    if (_lread(fh, ape, 256 * sizeof(PALETTEENTRY)) == (UINT)HFILE_ERROR) {
        // It may have got part of the way; none of it counts.
        FillDefaultRamp(ape);
        return;
    }

    // A header field the file ends before counts as failing its check.
    BOOL bHaveSize = cbInfo >= offsetof(BITMAPINFOHEADER, biWidth);
    BOOL bHaveBits = cbInfo >= offsetof(BITMAPINFOHEADER, biCompression);
    BOOL bHaveUsed = cbInfo >= offsetof(BITMAPINFOHEADER, biClrImportant);
    if (!bHaveSize || !bHaveBits || !bHaveUsed || bi.biSize != sizeof(BITMAPINFOHEADER) ||
        bi.biBitCount > 8)
        return;

    int n = ColourCount(bi.biClrUsed, bi.biBitCount);
    for (int i = 0; i < n; i++) {
        BYTE r = ape[i].peBlue;
        ape[i].peBlue = ape[i].peRed;
        ape[i].peRed = r;
    }
}

IDirectDrawPalette* DDPaletteFromBitmap(IDirectDraw4* pdd, LPCSTR szBitmap)
{
    PALETTEENTRY ape[256];
    FillDefaultRamp(ape);

    if (szBitmap != NULL) {
        HRSRC hrsrc = FindResourceA(NULL, szBitmap, RT_BITMAP);
        if (hrsrc != NULL) {
            ReadResourceColours(hrsrc, ape);
        } else {
            HFILE fh = _lopen(szBitmap, OF_READ);
            if (fh != HFILE_ERROR) {
                ReadFileColours(fh, ape);
                _lclose(fh);
            }
        }
    }

    IDirectDrawPalette* ddpal = NULL;
    if (pdd->CreatePalette(DDPCAPS_8BIT, ape, &ddpal, NULL) != DD_OK)
        return NULL;
    return ddpal;
}

DWORD DDPixelValueOf(IDirectDrawSurface4* pdds, COLORREF rgb)
{
    DWORD dw = CLR_INVALID;
    COLORREF rgbT = CLR_INVALID;
    BOOL bRemembered = FALSE;
    HDC hdc;

    // Let GDI pick the pixel value by painting the colour into pixel (0, 0) and reading it back.
    if (rgb != CLR_INVALID && pdds->GetDC(&hdc) == DD_OK) {
        rgbT = GetPixel(hdc, 0, 0);
        bRemembered = TRUE;
        SetPixel(hdc, 0, 0, rgb);
        pdds->ReleaseDC(hdc);
    }

    DDSURFACEDESC2 ddsd = {};
    ddsd.dwSize = sizeof(ddsd);
    HRESULT hr;
    BusyWait bw = {};
    while ((hr = pdds->Lock(NULL, &ddsd, 0, NULL)) == DDERR_WASSTILLDRAWING && StillWorthWaiting(&bw))
        ;
    if (hr == DD_OK) {
        memcpy(&dw, ddsd.lpSurface, sizeof(dw));
        if (ddsd.ddpfPixelFormat.dwRGBBitCount < 32)
            dw &= (1u << ddsd.ddpfPixelFormat.dwRGBBitCount) - 1;
        pdds->Unlock(NULL);
    }

    if (bRemembered && pdds->GetDC(&hdc) == DD_OK) {
        SetPixel(hdc, 0, 0, rgbT);
        pdds->ReleaseDC(hdc);
    }
    return dw;
}

HRESULT DDApplyColorKey(IDirectDrawSurface4* pdds, COLORREF rgb)
{
    DDCOLORKEY ddck;
    ddck.dwColorSpaceLowValue = DDPixelValueOf(pdds, rgb);
    ddck.dwColorSpaceHighValue = ddck.dwColorSpaceLowValue;
    return pdds->SetColorKey(DDCKEY_SRCBLT, &ddck);
}
