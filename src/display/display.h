#pragma once
#include <windows.h>
#include <ddraw.h>

extern IDirectDraw4*        g_pDirectDraw;
extern IDirectDrawSurface4* g_pDDSFront;        // primary, head of the flipping chain
extern IDirectDrawSurface4* g_pDDSBackBuffer;   // every frame is composed here
extern IDirectDrawSurface4* g_pDDSOne;          // board cache: background plus settled blocks
extern IDirectDrawSurface4* g_pDDSBackGround;   // back.bmp
extern IDirectDrawSurface4* g_pDDSBackEnd;      // gameover.bmp
extern IDirectDrawSurface4* g_pDDSBlock;        // block.bmp
extern IDirectDrawSurface4* g_pDDSClear;        // clear.bmp
extern IDirectDrawPalette*  g_pDDPalette;
extern IDirectDrawClipper*  g_pClipper;
extern int                  g_nFlipCount;       // successful flips in the current frame-rate window

HRESULT InitDisplay(HWND hwnd);
HRESULT FailStartup(HWND hwnd, HRESULT hRet, LPCSTR szError, ...);
void    ReleaseDisplay();
HRESULT RestoreSurfaces();
void    FlipScreen();
void    PaceFrame();  // after each frame of the main loop
void    BltWithRetry(IDirectDrawSurface4* pddsDest, RECT* prcDest, IDirectDrawSurface4* pddsSrc, RECT* prcSrc);

// A surface that still answers DDERR_WASSTILLDRAWING this long after its first such answer is
// taken as failing, and the step goes on as after any other failure.
const DWORD kBusyGiveUpMs = 250;
struct BusyWait {
    BOOL  bStarted;
    DWORD dwSince;
};
// Called after each DDERR_WASSTILLDRAWING; TRUE while the call is worth making again.
BOOL StillWorthWaiting(BusyWait* pbw);
