#include "render/text.h"

#include <stdio.h>

#include "display/display.h"
#include "game/game.h"
#include "game/scores.h"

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

// Where the table stands on the end pictures: the panel the art leaves for it.
static const int s_nTableX = 386;
static const int s_nTableY = 138;
static const int s_nTableStep = 20;

void DrawKeptScores()
{
    // With nothing kept yet there is nothing to show: the frame is as it always was.
    if (g_nScoreCount == 0)
        return;
    if (!g_bCleared && !g_bGameOver) {
        DrawNumber(30, 258, g_aScores[0].nScore);
        return;
    }

    HDC hdc;
    if (g_pDDSBackBuffer->GetDC(&hdc) != DD_OK)
        return;
    SetBkMode(hdc, TRANSPARENT);
    for (int i = 0; i < g_nScoreCount; i++) {
        char szLine[64];
        BOOL bNew = i == g_nGameRank;
        snprintf(szLine, sizeof(szLine), "%c%2d  %10d  %s", bNew ? '>' : ' ', i + 1, g_aScores[i].nScore,
                 g_aScores[i].szDate);
        SetTextColor(hdc, bNew ? RGB(255, 255, 0) : RGB(176, 190, 236));
        TextOutA(hdc, s_nTableX, s_nTableY + i * s_nTableStep, szLine, lstrlenA(szLine));
    }
    g_pDDSBackBuffer->ReleaseDC(hdc);
}

void DrawPauseBanner()
{
    // "PAUSED — P to play on": the dash is drawn by hand, the same in every code page.
    static const char szBlank[] = "                       ";
    static const char szText[] = " PAUSED   P to play on ";
    const int nWidth = 8 * (int)(sizeof(szText) - 1);
    const int x = 280 - nWidth / 2;
    const int y = 174;

    HDC hdc;
    if (g_pDDSBackBuffer->GetDC(&hdc) != DD_OK)
        return;
    SetBkColor(hdc, RGB(0, 0, 255));
    SetTextColor(hdc, RGB(255, 255, 0));
    TextOutA(hdc, x, y, szBlank, lstrlenA(szBlank));
    TextOutA(hdc, x, y + 16, szText, lstrlenA(szText));
    TextOutA(hdc, x, y + 32, szBlank, lstrlenA(szBlank));
    for (int dx = 0; dx < 8; dx++) {
        SetPixel(hdc, x + 8 * 8 + dx, y + 16 + 8, RGB(255, 255, 0));
        SetPixel(hdc, x + 8 * 8 + dx, y + 16 + 9, RGB(255, 255, 0));
    }
    g_pDDSBackBuffer->ReleaseDC(hdc);
}
