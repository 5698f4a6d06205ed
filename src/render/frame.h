#pragma once
#include <windows.h>

extern RECT g_rcScreen;   // {0, 0, 640, 480}: every full-screen blit
extern RECT g_rcBlock;    // {0, 0, 16, 16}: the block picture's one cell

void FrameStep();
void DrawBlock(int x, int y);
void DrawPiece(int x, int y, int nType, int nRot);
void ShowGameOver();
void ShowClear();
void DrawPlayfield();
void DrawPausedFrame();   // the frame as it stands, with the pause said over the well
void DrawStillFrame(BOOL bEnded);   // the same while a replay watched is paused or has ended
