#include "game/keyboard.h"

BOOL  g_bRightArmed;
BOOL  g_bLeftArmed;
BOOL  g_bUpArmed;
BOOL  g_bTurnArmed;
DWORD g_dwRightTick;
DWORD g_dwLeftTick;
DWORD g_dwUpTick;
DWORD g_dwTurnTick;
