// What the rest of the core asks of the window side (user.cpp).
#pragma once

#include <optional>
#include <string>

#include <windows.h>

#include <span>
#include <string_view>

namespace plat {

void ResetWindowState();  // windows, classes, queue, keys, cursor: as at program start

// A window that exists now: DirectDraw takes only those.
bool IsLiveWindow(HWND hWnd);

// Why the game cannot start, in one line on standard error in the player's words ("plomek: ...").
// The first reason told is the one that counts: what follows from it (no display mode without a
// window, a box nobody can see) adds no line, and no call's name, of its own.
void TellWhyNot(std::string_view why);
bool ToldWhyNot();

// Called at each GetKeyboardState with the keys as the game is given them: a backend that holds a
// tapped button on until the game has acted (core/input/taps.h) follows the game's reads here.
using KeyReadHook = void (*)(std::span<const BYTE, 256> keys);
void SetKeyReadHook(KeyReadHook hook);

// The name of the account the program runs under, as the system keeps it; for the backends that
// have one to give (backend::AccountName).
std::optional<std::string> SystemAccountName();

}  // namespace plat
