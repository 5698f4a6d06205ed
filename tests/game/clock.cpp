#include "game/clock.h"

// Until the headless backend has a settable clock, the tests give the game its tick count.
static DWORD s_dwNow;

void SetClock(DWORD dwTick) { s_dwNow = dwTick; }

DWORD WINAPI GetTickCount(void) { return s_dwNow; }
