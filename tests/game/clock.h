#pragma once
#include <windows.h>

// Sets what GetTickCount answers from now on.
void SetClock(DWORD dwTick);
