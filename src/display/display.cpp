#include "display/display.h"

int g_nFlipCount;
