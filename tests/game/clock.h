#pragma once
#include <windows.h>

#include "headless/headless.h"

// What GetTickCount answers from now on.
inline void SetClock(DWORD dwTick) { headless::SetTicks(dwTick); }
