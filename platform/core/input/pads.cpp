// Pads: the d-pad and the left stick are the arrow keys, A is space, B the A key, Start R, Back
// Esc and Y Pause.
#include "core/input/pads.h"

#include <windows.h>

namespace plat::pads {
namespace {

constexpr std::array<int, kControls> kControlKey = {VK_UP,    VK_DOWN, VK_LEFT, VK_RIGHT,  VK_SPACE,
                                                    'A',      'R',     VK_ESCAPE, VK_PAUSE};
constexpr std::array<int, 4> kStickKey = {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN};

}  // namespace

int KeyOf(Control c)
{
    return c < kControls ? kControlKey[c] : 0;
}

void Holders::Hold(int vk, bool down)
{
    if (vk <= 0 || vk > 255) return;
    uint8_t& n = count_[static_cast<size_t>(vk)];
    if (down) {
        if (n == UINT8_MAX) return;
        if (n++ == 0 && sink_) sink_(vk, true);
    } else {
        if (n == 0) return;
        if (--n == 0 && sink_) sink_(vk, false);
    }
}

void Holders::LetGoAll()
{
    for (size_t vk = 0; vk < count_.size(); ++vk) {
        if (count_[vk] == 0) continue;
        count_[vk] = 0;
        if (sink_) sink_(static_cast<int>(vk), false);
    }
}

void Pad::Set(int source, bool down, Holders& holders)
{
    if (source < 0 || source >= kSources || held_[static_cast<size_t>(source)] == down) return;
    held_[static_cast<size_t>(source)] = down;
    holders.Hold(source < kControls ? kControlKey[static_cast<size_t>(source)] : kStickKey[static_cast<size_t>(source - kControls)], down);
}

void Pad::Button(Control c, bool down, Holders& holders)
{
    if (c < kControls) Set(c, down, holders);
}

// One direction of the stick: pushed past the press line, or back inside the release line.
void Pad::Stick(int negative, int positive, int value, Holders& holders)
{
    if (value <= -kStickPress) Set(negative, true, holders);
    else if (value > -kStickRelease) Set(negative, false, holders);
    if (value >= kStickPress) Set(positive, true, holders);
    else if (value < kStickRelease) Set(positive, false, holders);
}

void Pad::StickX(int value, Holders& holders)
{
    Stick(kStickLeft, kStickRight, value, holders);
}

void Pad::StickY(int value, Holders& holders)
{
    Stick(kStickUp, kStickDown, value, holders);
}

void Pad::LetGo(Holders& holders)
{
    for (int s = 0; s < kSources; ++s) Set(s, false, holders);
}

}  // namespace plat::pads
