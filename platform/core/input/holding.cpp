// Who holds the game's keys; see holding.h.
#include "core/input/holding.h"

namespace plat::input {

void Holder::Key(size_t place, int vk, bool down, pads::Holders& holders)
{
    if (place >= kPlaces || held_[place] == down) return;
    held_[place] = down;
    holders.Hold(vk, down);
}

void Keys::SetSink(pads::KeySink sink)
{
    sink_ = sink;
    holders_.SetSink(sink);
}

keys::AltEnter::Action Keys::Keyboard(int usage, int vk, bool down, bool altHeld, bool repeat)
{
    const auto action = altEnter_.Key(vk, down, altHeld, repeat);
    if (action != keys::AltEnter::Pass || usage < 0) return action;
    const auto place = static_cast<size_t>(usage);
    // The system's repeats pass straight on, as the game's own key repeat expects them.
    if (down && keyboard_.Holds(place)) {
        if (sink_) sink_(vk, true);
    } else {
        keyboard_.Key(place, vk, down, holders_);
    }
    return action;
}

void Keys::Button(int vk, bool down)
{
    if (vk > 0) buttons_.Key(static_cast<size_t>(vk), vk, down, holders_);
}

void Keys::PlayerLeft()
{
    holders_.LetGoAll();
    keyboard_.Forget();
    buttons_.Forget();
    for (pads::Pad& pad : pads_) pad.Forget();
}

}  // namespace plat::input
