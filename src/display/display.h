#pragma once
#include <windows.h>
#include <ddraw.h>

extern int g_nFlipCount;   // successful flips in the current frame-rate window
