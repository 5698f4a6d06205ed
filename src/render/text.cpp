#include "render/text.h"

int   g_nFlipsShown;
DWORD g_dwFlipWindowStart;
