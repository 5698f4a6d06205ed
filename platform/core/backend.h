// What each backend gives the layer: one implementation per folder (sdl/, headless/, web/).
// The core (windows, GDI, DirectDraw) is written once on top of this and never talks to SDL.
#pragma once

#include <windows.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace plat::backend {

// The game's picture: the one display mode it sets, and the size a window is measured in.
constexpr int kPictureWidth = 640;
constexpr int kPictureHeight = 480;

struct Event {
    // DisplayLost: the display was taken away (a mode change, another program); every surface is lost.
    enum Kind { Activate, Deactivate, Close, KeyDown, KeyUp, DisplayLost } kind = Activate;
    int vk = 0;  // virtual-key code for KeyDown and KeyUp
};

// The game's one window, opened when it is first shown. Title and texts are UTF-8.
bool OpenWindow(std::string_view title, std::string& whyNot);
void CloseWindow();
void SetWindowTitle(std::string_view title);  // of the open window
void SetWindowIcon(std::span<const uint32_t> argb, int width, int height);
void ShowCursor(bool show);

// Exclusive display mode, taken at SetDisplayMode and given back at RestoreDisplayMode.
bool SetMode(int width, int height, std::string& whyNot);
void RestoreMode();
void ScreenSize(int& width, int& height);

// Rows [top, bottom) of a frame; empty when top >= bottom.
struct Rows {
    int top = 0;
    int bottom = 0;
    bool Empty() const { return top >= bottom; }
    // A new palette comes only with the whole frame: that is when a backend takes it, and only then.
    bool Whole(int height) const { return top <= 0 && bottom >= height; }
};

// Shows one 8-bit frame through its palette, once per flip. `changed` holds every row that differs
// from the frame presented before (all of them after a palette change, a mode set or a restore;
// none when the flip changed nothing); the backend may redraw more, after an exposure say. It
// keeps the display's pace either way, where it paces at all.
void Present(std::span<const uint8_t> pixels, int pitch, int width, int height,
             std::span<const PALETTEENTRY, 256> palette, Rows changed);

bool     PollEvent(Event& event);  // one waiting event, or false
void     WaitEvent();              // sleeps until an event comes; no processor time meanwhile
uint32_t Ticks();                  // milliseconds; wraps at 2^32
void     ShowMessage(std::string_view text, std::string_view caption);  // modal

// The orderly end, once the game has returned: the backend lets go of the display and its library.
void Shutdown();

}  // namespace plat::backend
