// Where every test that drives the layer starts: the core as at program start and the headless
// backend's clock, script and records cleared.
#pragma once

#include "core/testing/testing.h"
#include "headless/headless.h"

namespace harness {

inline void FreshStart()
{
    plat::ResetForTests();
    headless::Reset();
}

}  // namespace harness
