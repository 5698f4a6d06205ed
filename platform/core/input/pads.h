// Gamepads as the game's keys, once for every backend: which control of a pad is which key, where a
// stick counts as pushed, and that a key is down while anything holds it (the keyboard, any pad,
// the page's buttons). Backends only read their pads and say what each control is doing.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>

namespace plat::pads {

// The controls the game listens to, named as in the usual pad layout (A is the lower face button,
// Y the top one).
enum Control : uint8_t { kDpadUp, kDpadDown, kDpadLeft, kDpadRight, kButtonA, kButtonB, kStart, kBack, kButtonY,
                         kControls };

// The virtual key a control holds.
int KeyOf(Control c);

// A stick axis runs from -32768 to 32767, up and left negative. It counts as pushed past about 40 %
// of its travel and as back below 25 %, so that a stick resting near the line does not flicker.
constexpr int kStickPress = 13000;
constexpr int kStickRelease = 8000;

// Where key changes go: down on a key's first holder, up on its last.
using KeySink = void (*)(int vk, bool down);

class Holders {
public:
    void SetSink(KeySink sink) { sink_ = sink; }
    void Hold(int vk, bool down);
    bool Held(int vk) const { return vk > 0 && vk < 256 && count_[static_cast<size_t>(vk)] > 0; }
    // Everything let go at once, each key's release told once; holders that let go later change nothing.
    void LetGoAll();

private:
    KeySink sink_ = nullptr;
    std::array<uint8_t, 256> count_{};
};

// One pad: what its controls hold.
class Pad {
public:
    void Button(Control c, bool down, Holders& holders);
    void StickX(int value, Holders& holders);
    void StickY(int value, Holders& holders);
    // Unplugged, or the game lost the player: whatever it held is let go.
    void LetGo(Holders& holders);
    // Forgets without telling, after Holders::LetGoAll: what is still held is taken up afresh.
    void Forget() { held_.reset(); }

private:
    enum Source : uint8_t { kStickLeft = kControls, kStickRight, kStickUp, kStickDown, kSources };
    void Set(int source, bool down, Holders& holders);
    void Stick(int negative, int positive, int value, Holders& holders);

    std::bitset<kSources> held_;
};

}  // namespace plat::pads
