#pragma once
#include <windows.h>

// Key-repeat gates: an action is armed on the first call that sees its key, then acts once its
// delay has passed.
extern BOOL  g_bRightArmed;
extern BOOL  g_bLeftArmed;
extern BOOL  g_bUpArmed;
extern BOOL  g_bTurnArmed;
extern DWORD g_dwRightTick;
extern DWORD g_dwLeftTick;
extern DWORD g_dwUpTick;
extern DWORD g_dwTurnTick;
extern BOOL  g_bSoundKeyHeld;  // M was down at the last call

BOOL PollKeyboard();
