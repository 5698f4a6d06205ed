#include "render/frame.h"

RECT g_rcScreen;
RECT g_rcBlock;
