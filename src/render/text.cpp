#include "render/text.h"

#include <stdio.h>

#include "display/display.h"
#include "game/game.h"

int   g_nFlipsShown;
DWORD g_dwFlipWindowStart;

static void DrawNumber(int x, int y, int nValue)
{
    char szText[256];
    snprintf(szText, sizeof(szText), "%d", nValue);

    HDC hdc;
    if (g_pDDSBackBuffer->GetDC(&hdc) != DD_OK)
        return;
    SetBkColor(hdc, RGB(0, 0, 255));
    SetTextColor(hdc, RGB(255, 255, 0));
    TextOutA(hdc, x, y, szText, lstrlenA(szText));
    g_pDDSBackBuffer->ReleaseDC(hdc);
}

void DrawScore()
{
    DrawNumber(30, 100, g_nScore);
}

void DrawFrameRate()
{
    DWORD dwNow = GetTickCount();
    if (dwNow - g_dwFlipWindowStart > 1000) {
        g_nFlipsShown = g_nFlipCount;
        g_dwFlipWindowStart = dwNow;
        g_nFlipCount = 0;
    }
    DrawNumber(30, 30, g_nFlipsShown);
}
