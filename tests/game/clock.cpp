#include "game/clock.h"

#include "core/faults.h"

// Until the headless backend has a settable clock, the tick count is pinned through the layer's
// fault table, which GetTickCount consults first.
void SetClock(DWORD dwTick)
{
    plat::ClearFaults();
    plat::ArmFault({"GetTickCount", "", (int64_t)dwTick, 0, -1});
}
