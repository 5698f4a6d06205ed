// Taps on the page's buttons and on a pad's buttons, so that each acts once. The game times its
// moves and turns itself: the first read of a key only readies it, and it acts once more than its
// delay has passed. A finger that is lifted sooner would only ready it, and a quick tap would act
// every other time. So a tap is held on here until the game has acted on it: the layer follows the
// game's rule from the keys it reads (the keyboard keeps that rule untouched; only these sources
// are held on). Held longer than that, a button is what a held key is.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <span>

namespace plat::input {

class Taps {
public:
    // The keys of the game's actions (as its settings give them) and its repeat delay in ms.
    struct Keymap {
        int right = VK_RIGHT, left = VK_LEFT, up = VK_UP, turn = VK_SPACE, turnBack = 'A';
        int newGame = 'R', slower = 'J', faster = 'K';
    };
    void SetKeys(const Keymap& keys) { keys_ = keys; }
    void SetDelay(int ms) { delay_ = ms > 0 ? ms : 1; }
    int Delay() const { return delay_; }

    // A tapping source pressed or let go vk. False for a release held on until the game has acted
    // on the press; `who` names the source, handed back to letGo.
    bool Press(int vk);
    bool Release(int vk, int who);

    // The game read its keys at `now` and saw `state`: the layer's copy of its rule takes the same
    // step, and for each source held on whose taps have all acted, letGo(vk, who) is called, so
    // that the key is up by the next read.
    template <class F>
    void Read(std::span<const BYTE, 256> state, uint32_t now, F&& letGo)
    {
        Step(state, now);
        for (size_t g = 0; g < kGates; ++g) {
            Gate& gate = gates_[g];
            if (!gate.acted || gate.pending > 0 || !gate.heldOnVk || gate.down > 0) continue;
            const int vk = gate.heldOnVk, who = gate.heldOnWho;
            gate.heldOnVk = 0;
            letGo(vk, who);
        }
    }

    // The game showed a frame without reading its keys first: it is paused (or shows its help),
    // and when it plays on it moves its ticks on by the time since.
    void Unread(uint32_t now)
    {
        if (!paused_) pausedAt_ = now;
        paused_ = true;
    }

    // The player left: every key was let go and nothing is held on; the game's own state stays.
    void Forget();

private:
    enum { kRight, kLeft, kUp, kTurn, kGates };
    struct Gate {
        bool     armed = false, acted = false;
        uint32_t tick = 0;
        int      pending = 0;  // presses not yet acted on
        int      down = 0;     // sources holding it now
        int      heldOnVk = 0, heldOnWho = 0;
    };
    int GateOf(int vk) const;
    void Step(std::span<const BYTE, 256> state, uint32_t now);

    Keymap keys_;
    int delay_ = 70;
    std::array<Gate, kGates> gates_{};
    bool paused_ = false;
    uint32_t pausedAt_ = 0;
};

}  // namespace plat::input
