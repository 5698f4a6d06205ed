// The frame pacer's reckoning; see pacer.h.
#include "sdl/pacer.h"

#include <algorithm>

namespace plat::sdl {

Pacer::Clock::time_point Pacer::Deadline(Clock::time_point now)
{
    if (next_ == Clock::time_point{} || now > next_ + period_) next_ = now;
    const Clock::time_point at = std::max(now, next_);
    next_ += period_;
    return at;
}

}  // namespace plat::sdl
