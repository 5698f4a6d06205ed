#include "display/display.h"

#include <stdarg.h>
#include <stdio.h>

#include "app/winmain.h"
#include "display/bitmap.h"
#include "game/game.h"

IDirectDraw4*        g_pDirectDraw;
IDirectDrawSurface4* g_pDDSFront;
IDirectDrawSurface4* g_pDDSBackBuffer;
IDirectDrawSurface4* g_pDDSOne;
IDirectDrawSurface4* g_pDDSBackGround;
IDirectDrawSurface4* g_pDDSBackEnd;
IDirectDrawSurface4* g_pDDSBlock;
IDirectDrawSurface4* g_pDDSClear;
IDirectDrawPalette*  g_pDDPalette;
IDirectDrawClipper*  g_pClipper;
int                  g_nFlipCount;

struct PictureLoad {
    LPCSTR                szFile;
    IDirectDrawSurface4** ppdds;
    LPCSTR                szError;
};

// Start-up loads them in this order; a later one is not tried once one fails.
static const PictureLoad s_aPictures[] = {
    {"back.bmp", &g_pDDSBackGround, "DDLoadBitmap FAILED"},
    {"clear.bmp", &g_pDDSClear, "DDLoadBitmap Clear FAILED"},
    {"block.bmp", &g_pDDSBlock, "DDLoadBitmap Block FAILED"},
    {"gameover.bmp", &g_pDDSBackEnd, "DDLoadBitmap BackEnd FAILED"},
};

// The palette attached to the front surface; one that could not be made or attached at start-up
// leaves the wrong colours only until the next restore tries again.
static BOOL s_bPaletteShown;

static void AttachPalette()
{
    if (!g_pDDPalette)
        g_pDDPalette = DDPaletteFromBitmap(g_pDirectDraw, "back.bmp");
    s_bPaletteShown = g_pDDPalette && g_pDDSFront->SetPalette(g_pDDPalette) == DD_OK;
}

HRESULT InitDisplay(HWND hwnd)
{
    LPDIRECTDRAW pDD;
    HRESULT hRet = DirectDrawCreate(NULL, &pDD, NULL);
    if (hRet != DD_OK)
        return FailStartup(hwnd, hRet, "DirectDrawCreate FAILED");

    hRet = pDD->QueryInterface(IID_IDirectDraw4, (LPVOID*)&g_pDirectDraw);
    // Only the IDirectDraw4 interface is kept; this reference would keep the object alive forever.
    pDD->Release();
    if (hRet != DD_OK)
        return FailStartup(hwnd, hRet, "QueryInterface FAILED");

    hRet = g_pDirectDraw->SetCooperativeLevel(hwnd, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN);
    if (hRet != DD_OK)
        return FailStartup(hwnd, hRet, "SetCooperativeLevel FAILED");

    hRet = g_pDirectDraw->SetDisplayMode(640, 480, 8, 0, 0);
    if (hRet != DD_OK)
        return FailStartup(hwnd, hRet, "SetDisplayMode FAILED");

    DDSURFACEDESC2 ddsd = {};
    ddsd.dwSize = sizeof(ddsd);
    ddsd.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    ddsd.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    ddsd.dwBackBufferCount = 1;
    hRet = g_pDirectDraw->CreateSurface(&ddsd, &g_pDDSFront, NULL);
    if (hRet != DD_OK)
        return FailStartup(hwnd, hRet, "CreateSurface FAILED");

    DDSCAPS2 ddscaps = {};
    ddscaps.dwCaps = DDSCAPS_BACKBUFFER;
    hRet = g_pDDSFront->GetAttachedSurface(&ddscaps, &g_pDDSBackBuffer);
    if (hRet != DD_OK)
        return FailStartup(hwnd, hRet, "GetAttachedSurface FAILED");

    // Without a palette the game still runs, in the display's default colours, until a restore
    // makes and attaches it after all.
    s_bPaletteShown = FALSE;
    AttachPalette();

    ddsd = {};
    ddsd.dwSize = sizeof(ddsd);
    ddsd.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    ddsd.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    ddsd.dwWidth = 640;
    ddsd.dwHeight = 480;
    hRet = g_pDirectDraw->CreateSurface(&ddsd, &g_pDDSOne, NULL);
    if (hRet != DD_OK)
        return FailStartup(hwnd, hRet, "CreateSurface g_pDDSOne FAILED");

    for (const PictureLoad& pic : s_aPictures) {
        *pic.ppdds = DDLoadBitmap(g_pDirectDraw, pic.szFile, 0, 0);
        if (*pic.ppdds == NULL)
            return FailStartup(hwnd, E_FAIL, pic.szError);
    }

    hRet = g_pDirectDraw->CreateClipper(0, &g_pClipper, NULL);
    if (hRet != DD_OK)
        return FailStartup(hwnd, hRet, "CreateClipper");

    hRet = g_pClipper->SetHWnd(0, hwnd);
    if (hRet != DD_OK)
        return FailStartup(hwnd, hRet, "Clipper->SetHWnd FAILED");

    hRet = g_pDDSBackBuffer->SetClipper(g_pClipper);
    if (hRet != DD_OK)
        return FailStartup(hwnd, hRet, "SetClipper FAILED");

    // No blit asks for source keying, so these keys change nothing on screen.
    DDApplyColorKey(g_pDDSBackBuffer, RGB(255, 0, 0));
    DDApplyColorKey(g_pDDSBackEnd, RGB(0, 0, 0));
    return DD_OK;
}

HRESULT FailStartup(HWND hwnd, HRESULT hRet, LPCSTR szError, ...)
{
    char szBuff[128];
    va_list vl;
    va_start(vl, szError);
    // Bounded: a longer message is cut, never written past the buffer.
    vsnprintf(szBuff, sizeof(szBuff), szError, vl);
    va_end(vl);

    ReleaseDisplay();
    // In UTF-16, so that the caption's katakana show whatever the system's code page.
    WCHAR wszText[128], wszCaption[16];
    if (ShiftJisToWide(szBuff, wszText, 128) && ShiftJisToWide(g_szTitle, wszCaption, 16))
        MessageBoxW(hwnd, wszText, wszCaption, MB_OK);
    else
        MessageBoxA(hwnd, szBuff, g_szTitle, MB_OK);
    DestroyWindow(hwnd);
    return hRet;
}

template <class T>
static void ReleaseObject(T*& p)
{
    if (p != NULL) {
        p->Release();
        p = NULL;
    }
}

void ReleaseDisplay()
{
    if (g_pDirectDraw == NULL)
        return;

    // The back buffer goes with the front's flipping chain; the clipper with the DirectDraw object.
    ReleaseObject(g_pDDSFront);
    ReleaseObject(g_pDDSOne);
    ReleaseObject(g_pDDSBackGround);
    ReleaseObject(g_pDDSBackEnd);
    ReleaseObject(g_pDDSBlock);
    ReleaseObject(g_pDDSClear);
    ReleaseObject(g_pDDPalette);
    ReleaseObject(g_pDirectDraw);
    // Both died with their owners above; a stale pointer here would outlive them.
    g_pDDSBackBuffer = NULL;
    g_pClipper = NULL;
}

HRESULT RestoreSurfaces()
{
    HRESULT hRet = g_pDDSFront->Restore();
    if (hRet != DD_OK)
        return hRet;
    if (!s_bPaletteShown)
        AttachPalette();

    hRet = g_pDDSBackGround->Restore();
    if (hRet == DD_OK)
        DDRefreshBitmap(g_pDDSBackGround, "back.bmp");

    if (g_pDDSBackEnd) {
        g_pDDSBackEnd->Restore();
        DDRefreshBitmap(g_pDDSBackEnd, "gameover.bmp");
    }
    if (g_pDDSBlock) {
        g_pDDSBlock->Restore();
        DDRefreshBitmap(g_pDDSBlock, "block.bmp");
    }
    if (g_pDDSClear) {
        g_pDDSClear->Restore();
        DDRefreshBitmap(g_pDDSClear, "clear.bmp");
    }

    g_pDDSOne->Restore();
    g_bBoardDirty = TRUE;
    return hRet;
}

BOOL StillWorthWaiting(BusyWait* pbw)
{
    DWORD dwNow = GetTickCount();
    if (!pbw->bStarted) {
        pbw->bStarted = TRUE;
        pbw->dwSince = dwNow;
        return TRUE;
    }
    return dwNow - pbw->dwSince <= kBusyGiveUpMs;
}

// A restore that did not bring a surface back would otherwise run again, reading all four
// pictures, for every blit of the frame; the next frame tries again.
static BOOL s_bRestoredThisFrame;

static void RestoreAfterLoss()
{
    if (s_bRestoredThisFrame)
        return;
    s_bRestoredThisFrame = TRUE;
    RestoreSurfaces();
}

void FlipScreen()
{
    BusyWait bw = {};
    for (;;) {
        HRESULT hRet = g_pDDSFront->Flip(NULL, DDFLIP_WAIT);
        if (hRet == DD_OK) {
            g_nFlipCount++;
            break;
        }
        if (hRet == DDERR_SURFACELOST) {
            // This frame is lost; the next one shows the restored surfaces.
            RestoreAfterLoss();
            break;
        }
        if (hRet != DDERR_WASSTILLDRAWING || !StillWorthWaiting(&bw))
            break;
    }
    s_bRestoredThisFrame = FALSE;
}

// Where Flip does not wait for the display (Wine's comes back at once), the loop would draw frames
// as fast as it can: a frame that comes back well within the display's refresh period sleeps the
// rest of it. A Flip that waits never comes back that soon, so there nothing is added. The game's
// speed is by its clock, not by its frames.
static LONGLONG s_llFramePeriod;  // in performance-counter counts; 0 until the first frame
static LONGLONG s_llFrequency;
static LARGE_INTEGER s_liFrameEnd;
static BOOL s_bLastFrameShort;  // came back well within the period

static DWORD RefreshRate()
{
    DDSURFACEDESC2 ddsd = {};
    ddsd.dwSize = sizeof(ddsd);
    // Windows says 0 or 1 for the hardware's default; 60 Hz then, as where nothing is said.
    if (g_pDirectDraw && g_pDirectDraw->GetDisplayMode(&ddsd) == DD_OK && (ddsd.dwFlags & DDSD_REFRESHRATE) &&
        ddsd.dwRefreshRate >= 24 && ddsd.dwRefreshRate <= 1000)
        return ddsd.dwRefreshRate;
    return 60;
}

void PaceFrame()
{
    LARGE_INTEGER liNow;
    if (!QueryPerformanceCounter(&liNow))
        return;
    if (s_llFramePeriod == 0) {
        LARGE_INTEGER liFrequency;
        if (!QueryPerformanceFrequency(&liFrequency) || liFrequency.QuadPart <= 0)
            return;
        s_llFrequency = liFrequency.QuadPart;
        s_llFramePeriod = s_llFrequency / RefreshRate();
    } else {
        LONGLONG llElapsed = liNow.QuadPart - s_liFrameEnd.QuadPart;
        BOOL bShort = llElapsed >= 0 && llElapsed < s_llFramePeriod * 3 / 4;
        // A Flip that paces may let one frame through at once to catch up after a late one; only
        // a second short frame in a row says that Flip does not wait.
        if (bShort && s_bLastFrameShort) {
            DWORD dwRest = (DWORD)((s_llFramePeriod - llElapsed) * 1000 / s_llFrequency);
            if (dwRest > 0) {
                Sleep(dwRest);
                QueryPerformanceCounter(&liNow);
            }
        }
        s_bLastFrameShort = bShort;
    }
    s_liFrameEnd = liNow;
}

void BltWithRetry(IDirectDrawSurface4* pddsDest, RECT* prcDest, IDirectDrawSurface4* pddsSrc, RECT* prcSrc)
{
    DDBLTFX ddbltfx = {};
    ddbltfx.dwSize = sizeof(ddbltfx);
    BusyWait bw = {};
    for (;;) {
        HRESULT hRet = pddsDest->Blt(prcDest, pddsSrc, prcSrc, DDBLT_WAIT, &ddbltfx);
        if (hRet == DDERR_SURFACELOST) {
            RestoreAfterLoss();
            return;
        }
        if (hRet != DDERR_WASSTILLDRAWING || !StillWorthWaiting(&bw))
            return;
    }
}
