// Taps that act once; see taps.h. Step is the game's key rule, seen from outside: the same reads,
// the same order, the same delay.
#include "core/input/taps.h"

#include <climits>

namespace plat::input {
namespace {

bool Held(std::span<const BYTE, 256> state, int vk)
{
    return vk > 0 && vk < 256 && state[static_cast<size_t>(vk)] >= 16;
}

}  // namespace

int Taps::GateOf(int vk) const
{
    if (vk <= 0) return -1;
    if (vk == keys_.right || vk == VK_NUMPAD6) return kRight;
    if (vk == keys_.left || vk == VK_NUMPAD4) return kLeft;
    if (vk == keys_.up || vk == VK_NUMPAD8) return kUp;
    if (vk == keys_.turn || vk == keys_.turnBack) return kTurn;
    return -1;
}

bool Taps::Press(int vk)
{
    const int g = GateOf(vk);
    if (g < 0) return true;
    Gate& gate = gates_[static_cast<size_t>(g)];
    ++gate.down;
    ++gate.pending;
    // Pressed again while held on: it is down already, and acts once more in turn.
    return gate.heldOnVk != vk;
}

bool Taps::Release(int vk, int who)
{
    const int g = GateOf(vk);
    if (g < 0) return true;
    Gate& gate = gates_[static_cast<size_t>(g)];
    if (gate.down > 0) --gate.down;
    if (gate.heldOnVk == vk) {
        // Pressed again while held on and now let go: held on while that press has not acted.
        if (gate.pending > 0 || gate.down > 0) return false;
        gate.heldOnVk = 0;
        return true;
    }
    if (gate.pending <= 0 || gate.heldOnVk) return true;
    gate.heldOnVk = vk;
    gate.heldOnWho = who;
    return false;
}

void Taps::Forget()
{
    for (Gate& gate : gates_) {
        gate.pending = gate.down = 0;
        gate.heldOnVk = 0;
    }
}

void Taps::Step(std::span<const BYTE, 256> state, uint32_t now)
{
    // Played on after a pause: the game's ticks moved on by its length, so these do too.
    if (paused_) {
        for (Gate& gate : gates_) gate.tick += now - pausedAt_;
        paused_ = false;
    }

    if (Held(state, keys_.slower) && delay_ < INT_MAX) ++delay_;
    if (Held(state, keys_.faster) && delay_ > 1) --delay_;
    if (Held(state, keys_.newGame))
        for (Gate& gate : gates_) gate.armed = false;

    for (Gate& gate : gates_) gate.acted = false;
    auto pass = [&](Gate& gate) {
        if (!gate.armed) {
            gate.armed = true;
            gate.tick = now;
        } else if (now - gate.tick > static_cast<uint32_t>(delay_)) {
            gate.armed = false;
            gate.acted = true;
            if (gate.pending > 0) --gate.pending;
        }
    };
    // Right hides the left keys completely.
    if (Held(state, keys_.right) || Held(state, VK_NUMPAD6)) pass(gates_[kRight]);
    else if (Held(state, keys_.left) || Held(state, VK_NUMPAD4)) pass(gates_[kLeft]);
    if (Held(state, keys_.up) || Held(state, VK_NUMPAD8)) pass(gates_[kUp]);
    if (Held(state, keys_.turn) || Held(state, keys_.turnBack)) pass(gates_[kTurn]);
    // A held press past its first action is a held key: it owes nothing more.
    for (Gate& gate : gates_)
        if (gate.acted && gate.down > 0 && !gate.heldOnVk) gate.pending = 0;
}

}  // namespace plat::input
