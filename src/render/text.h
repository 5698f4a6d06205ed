#pragma once
#include <windows.h>

extern int   g_nFlipsShown;         // flips of the last completed counting window
extern DWORD g_dwFlipWindowStart;   // tick at which the current window began

void DrawScore();
void DrawFrameRate();
void DrawKeptScores();   // the best score while playing, the whole table on the end pictures
void DrawPauseBanner();
void DrawSoundNotice();   // "SOUND OFF" / "SOUND ON" for a second after M
void DrawReplayBanner(BOOL bEnded);   // watching: REPLAY, the speed or the pause, and the time
void DrawWatchHints();   // the keys that watch a replay, where one can be watched

extern const int g_nSoundNoticeX, g_nSoundNoticeY;

// "ROWS 12  PIECES 85  TIME 2:23", centred on g_nFiguresCentreX at g_nFiguresY of the end pictures.
void FormatGameFigures(char* szText, int cchText);
extern const int g_nFiguresCentreX, g_nFiguresY;
