#include "render/text.h"

#include <stdio.h>

#include "display/display.h"
#include "game/game.h"
#include "game/replay.h"
#include "game/scores.h"
#include "game/sound.h"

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
    DWORD dwNow = ReadTicks();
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

static void DrawRightAligned(HDC hdc, int xRight, int y, const char* szText)
{
    SIZE size;
    int n = lstrlenA(szText);
    if (GetTextExtentPoint32A(hdc, szText, n, &size))
        TextOutA(hdc, xRight - size.cx, y, szText, n);
}

// This game's figures under the big letters of the end pictures, on a band of the table's colours.
const int g_nFiguresCentreX = 187;
const int g_nFiguresY = 346;

void FormatGameFigures(char* szText, int cchText)
{
    DWORD dwSeconds = GameLength() / 1000;
    char szTime[16];
    if (dwSeconds >= 3600)
        snprintf(szTime, sizeof(szTime), "%lu:%02lu:%02lu", (unsigned long)(dwSeconds / 3600),
                 (unsigned long)(dwSeconds / 60 % 60), (unsigned long)(dwSeconds % 60));
    else
        snprintf(szTime, sizeof(szTime), "%lu:%02lu", (unsigned long)(dwSeconds / 60), (unsigned long)(dwSeconds % 60));
    snprintf(szText, (size_t)cchText, "ROWS %d  PIECES %d  TIME %s", g_nRowsCleared, g_nPiecesPlaced, szTime);
}

static void DrawGameFigures(HDC hdc)
{
    char szText[96];
    FormatGameFigures(szText, sizeof(szText));
    const int n = lstrlenA(szText);
    const int x = g_nFiguresCentreX - 4 * n;
    RECT rcBand = {x - 6, g_nFiguresY - 4, x + 8 * n + 6, g_nFiguresY + 20};
    SetBkMode(hdc, OPAQUE);
    SetBkColor(hdc, RGB(8, 10, 24));
    SetTextColor(hdc, RGB(176, 190, 236));
    ExtTextOutA(hdc, x, g_nFiguresY, ETO_OPAQUE, &rcBand, szText, (UINT)n, NULL);
}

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
        // Columns by their edges, so they line up in a font of any widths: the rank and the score
        // right-aligned, the name after them.
        const int y = s_nTableY + i * s_nTableStep;
        BOOL bNew = i == g_nGameRank;
        SetTextColor(hdc, bNew ? RGB(255, 255, 0) : RGB(176, 190, 236));
        if (bNew)
            TextOutA(hdc, s_nTableX, y, ">", 1);
        char szRank[12], szScore[16];
        snprintf(szRank, sizeof(szRank), "%d", i + 1);
        snprintf(szScore, sizeof(szScore), "%d", g_aScores[i].nScore);
        DrawRightAligned(hdc, s_nTableX + 24, y, szRank);
        DrawRightAligned(hdc, s_nTableX + 120, y, szScore);
        // Who made it; a score of an older table, which kept no name, shows its day instead.
        char szName[16];
        NameForScreen(g_aScores[i].szName, szName, sizeof(szName));
        const char* szWho = szName[0] ? szName : g_aScores[i].szDate;
        TextOutA(hdc, s_nTableX + 136, y, szWho, lstrlenA(szWho));
    }
    DrawGameFigures(hdc);
    g_pDDSBackBuffer->ReleaseDC(hdc);
}

void DrawPauseBanner()
{
    // "PAUSED — P to play on", measured in whatever font the device context has. The dash is drawn
    // by hand: its byte differs from one code page to the next.
    static const char szPaused[] = "PAUSED";
    static const char szPlayOn[] = "P to play on";

    HDC hdc;
    if (g_pDDSBackBuffer->GetDC(&hdc) != DD_OK)
        return;
    SIZE sizePaused, sizePlayOn, sizeSpace;
    if (!GetTextExtentPoint32A(hdc, szPaused, lstrlenA(szPaused), &sizePaused) ||
        !GetTextExtentPoint32A(hdc, szPlayOn, lstrlenA(szPlayOn), &sizePlayOn) ||
        !GetTextExtentPoint32A(hdc, " ", 1, &sizeSpace)) {
        g_pDDSBackBuffer->ReleaseDC(hdc);
        return;
    }
    const int nDash = sizeSpace.cx > 4 ? 2 * sizeSpace.cx - 4 : 8;
    const int nGap = sizeSpace.cx > 4 ? sizeSpace.cx : 4;
    const int nWidth = sizePaused.cx + nGap + nDash + nGap + sizePlayOn.cx;
    const int nHeight = sizePaused.cy;
    // Centred on the well, in a band a line taller than the text on each side.
    const int x = 280 - nWidth / 2;
    const int y = 198 - nHeight / 2;
    RECT rcBand = {x - 8, y - nHeight, x + nWidth + 8, y + 2 * nHeight};

    SetBkColor(hdc, RGB(0, 0, 255));
    SetTextColor(hdc, RGB(255, 255, 0));
    ExtTextOutA(hdc, x, y, ETO_OPAQUE, &rcBand, szPaused, (UINT)lstrlenA(szPaused), NULL);
    TextOutA(hdc, x + nWidth - sizePlayOn.cx, y, szPlayOn, lstrlenA(szPlayOn));
    const int xDash = x + sizePaused.cx + nGap;
    for (int dx = 0; dx < nDash; dx++) {
        SetPixel(hdc, xDash + dx, y + nHeight / 2, RGB(255, 255, 0));
        SetPixel(hdc, xDash + dx, y + nHeight / 2 + 1, RGB(255, 255, 0));
    }
    g_pDDSBackBuffer->ReleaseDC(hdc);
}

// Below the left column, clear of the well, the scores and the end pictures' words.
const int g_nSoundNoticeX = 30;
const int g_nSoundNoticeY = 440;

void DrawSoundNotice()
{
    if (!g_bSoundNoticeShown)
        return;
    // About a second after M, the word goes.
    if (ReadTicks() - g_dwSoundNoticeTick > 1000) {
        g_bSoundNoticeShown = FALSE;
        return;
    }
    const char* szText = g_bSoundOn ? "SOUND ON" : "SOUND OFF";
    HDC hdc;
    if (g_pDDSBackBuffer->GetDC(&hdc) != DD_OK)
        return;
    const int n = lstrlenA(szText);
    RECT rcBand = {g_nSoundNoticeX - 4, g_nSoundNoticeY - 4, g_nSoundNoticeX + 8 * n + 4, g_nSoundNoticeY + 20};
    SetBkColor(hdc, RGB(0, 0, 255));
    SetTextColor(hdc, RGB(255, 255, 0));
    ExtTextOutA(hdc, g_nSoundNoticeX, g_nSoundNoticeY, ETO_OPAQUE, &rcBand, szText, (UINT)n, NULL);
    g_pDDSBackBuffer->ReleaseDC(hdc);
}

// Below the left column's panels, clear of the well, while the well shows; along the bottom edge,
// below the words the art has there, on the end pictures. What watching a replay says, and the
// keys that watch one: yellow on blue, as the numbers are.
static const int s_nReplayX = 30;
static const int s_nReplayY = 312;
static const int s_nHintsY = 388;
static const int s_nEndLineY = 436;
static const int s_nEndHintsX = 200;

static void DrawLabel(HDC hdc, int x, int y, const char* szText)
{
    const int n = lstrlenA(szText);
    RECT rcBand = {x - 4, y - 2, x + 8 * n + 4, y + 18};
    ExtTextOutA(hdc, x, y, ETO_OPAQUE, &rcBand, szText, (UINT)n, NULL);
}

void DrawReplayBanner(BOOL bEnded)
{
    char szState[32], szTime[32], szLine[96];
    if (bEnded)
        snprintf(szState, sizeof(szState), "REPLAY ENDED");
    else if (g_bWatchPaused)
        snprintf(szState, sizeof(szState), "REPLAY PAUSED");
    else
        snprintf(szState, sizeof(szState), "REPLAY %dx", g_nWatchSpeed);
    DWORD dwSeconds = PlaybackMs() / 1000;
    snprintf(szTime, sizeof(szTime), "%lu:%02lu", (unsigned long)(dwSeconds / 60), (unsigned long)(dwSeconds % 60));
    const char* szKeys = bEnded ? "V AGAIN  ESC LEAVE" : "P  <- ->  ESC";
    HDC hdc;
    if (g_pDDSBackBuffer->GetDC(&hdc) != DD_OK)
        return;
    SetBkColor(hdc, RGB(0, 0, 255));
    SetTextColor(hdc, RGB(255, 255, 0));
    if (g_bGameOver || g_bCleared) {
        snprintf(szLine, sizeof(szLine), "%s  %s  %s", szState, szTime, szKeys);
        DrawLabel(hdc, s_nReplayX, s_nEndLineY, szLine);
    } else {
        DrawLabel(hdc, s_nReplayX, s_nReplayY, szState);
        DrawLabel(hdc, s_nReplayX, s_nReplayY + 24, szTime);
        DrawLabel(hdc, s_nReplayX, s_nReplayY + 48, szKeys);
    }
    g_pDDSBackBuffer->ReleaseDC(hdc);
}

void DrawWatchHints()
{
    BOOL bThis = CanWatchThisGame();
    BOOL bBest = CanWatchBestGame();
    if (!bThis && !bBest)
        return;
    HDC hdc;
    if (g_pDDSBackBuffer->GetDC(&hdc) != DD_OK)
        return;
    SetBkColor(hdc, RGB(0, 0, 255));
    SetTextColor(hdc, RGB(255, 255, 0));
    char szThis[40] = "", szBest[40] = "", szLine[96];
    if (bThis)
        snprintf(szThis, sizeof(szThis), "%c WATCH THIS GAME", (char)g_nWatchKey);
    if (bBest)
        snprintf(szBest, sizeof(szBest), "%c WATCH THE BEST", (char)g_nWatchBestKey);
    if (g_bGameOver || g_bCleared) {
        snprintf(szLine, sizeof(szLine), "%s%s%s", szThis, bThis && bBest ? "  " : "", szBest);
        DrawLabel(hdc, s_nEndHintsX, s_nEndLineY, szLine);
    } else {
        DrawLabel(hdc, s_nReplayX, s_nHintsY, szThis);
    }
    g_pDDSBackBuffer->ReleaseDC(hdc);
}
