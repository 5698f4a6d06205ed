// Frames go out at the display's refresh on absolute deadlines, so a late frame is caught up and
// the pace never drifts; far behind (a stall, a drag), it starts afresh instead of rushing. The
// pacer only reckons: the caller reads the clock and sleeps, so that any clock can drive it.
#pragma once

#include <chrono>

namespace plat::sdl {

class Pacer {
public:
    using Clock = std::chrono::steady_clock;

    void SetRefresh(int hz) { period_ = std::chrono::nanoseconds(1'000'000'000 / (hz > 0 ? hz : 60)); }
    std::chrono::nanoseconds Period() const { return period_; }

    // A frame was handed on at `now`: the moment to wait for before the program goes on.
    Clock::time_point Deadline(Clock::time_point now);

    // The display itself just waited for its refresh, at `now`.
    void Refreshed(Clock::time_point now) { next_ = now + period_; }

private:
    std::chrono::nanoseconds period_{1'000'000'000 / 60};
    Clock::time_point next_{};
};

}  // namespace plat::sdl
