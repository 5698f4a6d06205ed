// The keys the layer knows, once for every backend: where each sits on the keyboard (its USB usage,
// which SDL's scancodes are, and the page's KeyboardEvent.code) and the virtual key the game sees.
// Backends only look keys up here; what Alt+Enter means is decided here too.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace plat::keys {

struct Key {
    uint16_t         usage;  // USB HID keyboard usage; equal to SDL_Scancode
    std::string_view code;   // KeyboardEvent.code
    int              vk;
};

std::span<const Key> Table();

// The virtual key of a key, or 0 for one the game never sees.
int FromUsage(int usage);
int FromCode(std::string_view code);
// Where the key of a KeyboardEvent.code sits, or -1 for one the table does not know.
int UsageFromCode(std::string_view code);

// Alt+Enter belongs to the window, not the game: it switches between full screen and a window,
// and the game sees neither its Enter nor the Enter's release.
class AltEnter {
public:
    enum Action { Pass, Swallow, Toggle };
    Action Key(int vk, bool down, bool altHeld, bool repeat);

private:
    bool swallowUp_ = false;
};

}  // namespace plat::keys
