// The one key table; see keys.h.
#include "core/input/keys.h"

#include <windows.h>

#include <array>

namespace plat::keys {
namespace {

// clang-format off
constexpr std::array kKeys = std::to_array<Key>({
    {4, "KeyA", 'A'}, {5, "KeyB", 'B'}, {6, "KeyC", 'C'}, {7, "KeyD", 'D'}, {8, "KeyE", 'E'},
    {9, "KeyF", 'F'}, {10, "KeyG", 'G'}, {11, "KeyH", 'H'}, {12, "KeyI", 'I'}, {13, "KeyJ", 'J'},
    {14, "KeyK", 'K'}, {15, "KeyL", 'L'}, {16, "KeyM", 'M'}, {17, "KeyN", 'N'}, {18, "KeyO", 'O'},
    {19, "KeyP", 'P'}, {20, "KeyQ", 'Q'}, {21, "KeyR", 'R'}, {22, "KeyS", 'S'}, {23, "KeyT", 'T'},
    {24, "KeyU", 'U'}, {25, "KeyV", 'V'}, {26, "KeyW", 'W'}, {27, "KeyX", 'X'}, {28, "KeyY", 'Y'},
    {29, "KeyZ", 'Z'},
    {30, "Digit1", '1'}, {31, "Digit2", '2'}, {32, "Digit3", '3'}, {33, "Digit4", '4'}, {34, "Digit5", '5'},
    {35, "Digit6", '6'}, {36, "Digit7", '7'}, {37, "Digit8", '8'}, {38, "Digit9", '9'}, {39, "Digit0", '0'},
    {40, "Enter", VK_RETURN}, {41, "Escape", VK_ESCAPE}, {42, "Backspace", VK_BACK}, {43, "Tab", VK_TAB},
    {44, "Space", VK_SPACE},
    {58, "F1", VK_F1}, {59, "F2", VK_F1 + 1}, {60, "F3", VK_F1 + 2}, {61, "F4", VK_F1 + 3},
    {62, "F5", VK_F1 + 4}, {63, "F6", VK_F1 + 5}, {64, "F7", VK_F1 + 6}, {65, "F8", VK_F1 + 7},
    {66, "F9", VK_F1 + 8}, {67, "F10", VK_F1 + 9}, {68, "F11", VK_F1 + 10}, {69, "F12", VK_F1 + 11},
    {72, "Pause", VK_PAUSE},
    {79, "ArrowRight", VK_RIGHT}, {80, "ArrowLeft", VK_LEFT}, {81, "ArrowDown", VK_DOWN}, {82, "ArrowUp", VK_UP},
    {88, "NumpadEnter", VK_RETURN},
    {89, "Numpad1", VK_NUMPAD1}, {90, "Numpad2", VK_NUMPAD2}, {91, "Numpad3", VK_NUMPAD3},
    {92, "Numpad4", VK_NUMPAD4}, {93, "Numpad5", VK_NUMPAD5}, {94, "Numpad6", VK_NUMPAD6},
    {95, "Numpad7", VK_NUMPAD7}, {96, "Numpad8", VK_NUMPAD8}, {97, "Numpad9", VK_NUMPAD9},
    {98, "Numpad0", VK_NUMPAD0},
    {224, "ControlLeft", VK_CONTROL}, {225, "ShiftLeft", VK_SHIFT}, {226, "AltLeft", VK_MENU},
    {228, "ControlRight", VK_CONTROL}, {229, "ShiftRight", VK_SHIFT}, {230, "AltRight", VK_MENU},
});
// clang-format on

// Looked up by usage in one step: the table is small and usages fit in a byte.
constexpr std::array<uint8_t, 256> kByUsage = [] {
    std::array<uint8_t, 256> v{};
    // Usages without an entry keep 0, which FromUsage hands on as no key. A usage of 256 or more
    // would index past the array, which stops the build in a constant expression; a virtual key
    // over 255 would be cut short by the cast without a word.
    for (const Key& k : kKeys) v[k.usage] = static_cast<uint8_t>(k.vk);
    return v;
}();

}  // namespace

std::span<const Key> Table()
{
    return kKeys;
}

int FromUsage(int usage)
{
    // The sign is tested before the cast, because -1 as a size_t would be a huge index. Usage 4
    // gives 'A'; 300 and -1 both give 0.
    return usage >= 0 && usage < static_cast<int>(kByUsage.size()) ? kByUsage[static_cast<size_t>(usage)] : 0;
}

int FromCode(std::string_view code)
{
    // An exact match, case included: "ArrowUp" gives VK_UP, "arrowup" gives 0.
    for (const Key& k : kKeys)
        if (k.code == code) return k.vk;
    return 0;
}

int UsageFromCode(std::string_view code)
{
    for (const Key& k : kKeys)
        if (k.code == code) return k.usage;
    // Not 0, so that the caller can tell it from a place: Keys::Keyboard records no hold for a
    // negative usage.
    return -1;
}

AltEnter::Action AltEnter::Key(int vk, bool down, bool altHeld, bool repeat)
{
    // The main Enter and the numpad's both arrive as VK_RETURN, so they share the one swallowUp_.
    if (vk != VK_RETURN) return Pass;
    if (down && altHeld) {
        swallowUp_ = true;
        // Only the first press toggles. Were a repeat to toggle too, the window would flip back
        // and forth for as long as the keys stay down.
        return repeat ? Swallow : Toggle;
    }
    // altHeld plays no part here: Alt may come up before Enter, and the release still belongs to
    // the swallowed press. Clearing the flag lets the release of a later plain Enter pass.
    if (!down && swallowUp_) {
        swallowUp_ = false;
        return Swallow;
    }
    return Pass;
}

}  // namespace plat::keys
