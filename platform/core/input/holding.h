// Who holds the game's keys, once for every backend: the keyboard (its repeats and Alt+Enter
// included), the page's buttons and the pads. A key is down while anything holds it, and when the
// player leaves, everything is let go at once. Backends only say what each of them did.
#pragma once

#include "core/input/keys.h"
#include "core/input/pads.h"

#include <array>
#include <bitset>
#include <cstddef>

namespace plat::input {

// One thing that holds keys, by places of its own (a key's USB usage, a button's key). A press of
// a place it holds already or a release of one it never pressed changes nothing: a key held when
// the window opened frees nothing a pad holds.
class Holder {
public:
    static constexpr size_t kPlaces = 512;  // every SDL scancode
    void Key(size_t place, int vk, bool down, pads::Holders& holders);
    bool Holds(size_t place) const { return place < kPlaces && held_[place]; }
    void Forget() { held_.reset(); }

private:
    std::bitset<kPlaces> held_;
};

class Keys {
public:
    static constexpr size_t kPads = 8;

    // Where key changes go: down on a key's first holder, up on its last; a repeat goes as a press.
    void SetSink(pads::KeySink sink);

    // A key of the keyboard at `usage`, `repeat` when the system repeats it. Toggle means the
    // player asked for the other of full screen and a window; the game sees nothing of it.
    keys::AltEnter::Action Keyboard(int usage, int vk, bool down, bool altHeld, bool repeat);
    void Button(int vk, bool down);  // one of the page's buttons
    pads::Pad& Pad(size_t i) { return pads_[i % kPads]; }
    pads::Holders& Holders() { return holders_; }

    // The player left (the window lost the focus or went to the taskbar): keys let go elsewhere
    // never reach us, so each held key's release is told here, once. What a pad still holds is
    // taken up again at its next report.
    void PlayerLeft();

private:
    pads::Holders holders_;
    pads::KeySink sink_ = nullptr;
    keys::AltEnter altEnter_;
    Holder keyboard_, buttons_;
    std::array<pads::Pad, kPads> pads_{};
};

}  // namespace plat::input
