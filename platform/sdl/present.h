// The picture in the SDL window: drawn through the window's own surface (on X11, shared memory,
// no GL at all) or through SDL's GPU renderer, and paced to the display either way.
#pragma once

#include "core/backend.h"

#include <SDL.h>

#include <string>

namespace plat::sdl {

// Takes the path PLOMEK_RENDERER=surface|gpu asks for, or the one that suits the video driver.
bool OpenView(SDL_Window* window, const backend::Launch& launch, std::string& whyNot);
void CloseView();
bool ViewOpen();
bool SetViewMode(int width, int height, std::string& whyNot);
void PresentView(std::span<const uint8_t> pixels, int pitch, int width, int height,
                 std::span<const PALETTEENTRY, 256> palette, backend::Rows changed);

// The window changed size, or part of it must be drawn again: the picture is put back whole at
// once, also while the game is in the background and sends no frames.
void ViewResized();
void ViewExposed();

// The frame last presented is about to change where it is: what is shown is copied now.
void ViewFrameChanging();

// The display's refresh rate as SDL gives it, 0 where it does not; 1000 while frames go out
// unpaced (--no-vsync), shown as they come.
int ViewRefreshRate();

}  // namespace plat::sdl
