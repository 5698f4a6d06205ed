#pragma once
#include <windows.h>

// Where the help card stands and where its lines go, for whoever reads them off the screen.
extern const RECT g_rcHelpCard;
extern const int  g_nHelpKeysX, g_nHelpDoesX, g_nHelpKeypadX, g_nHelpPadX;
extern const int  g_nHelpTitleY, g_nHelpFirstRowY, g_nHelpRowStep, g_nHelpRuleY, g_nHelpCloseY;

void DrawHelpCard();
