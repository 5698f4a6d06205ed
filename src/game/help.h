#pragma once
#include <windows.h>

// The help card: F1 or H (while no action has taken them) shows it over the well, paused; any
// key takes it away and play goes on as after a pause.
extern BOOL g_bHelpShown;

BOOL IsHelpKey(int nKey);
BOOL HandleHelpKey(int nKey);   // a key pressed; TRUE when it opened or closed the card
