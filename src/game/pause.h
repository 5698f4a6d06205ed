#pragma once
#include <windows.h>

extern BOOL  g_bPaused;          // nothing runs: no keyboard step, no frame, the program sleeps
extern BOOL  g_bPauseShown;      // the paused frame is on the screen as it should be
extern DWORD g_dwPauseStart;     // tick at which the pause began

void PauseGame();
void ResumeGame();               // the clocks of the game move on by the time spent paused
BOOL HandlePauseKey(int nKey);   // a key pressed; TRUE once it ended the program
