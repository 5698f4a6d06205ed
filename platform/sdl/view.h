// What the picture in the SDL window is made of, shared by its parts: present.cpp (the frame kept,
// the choice of path, the pace), surface_path.cpp (the window's own surface) and gpu_path.cpp (SDL's
// renderer).
#pragma once

#include "core/backend.h"
#include "core/graphics/pixels.h"
#include "sdl/pacer.h"

#include <SDL.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace plat::sdl {

using Clock = Pacer::Clock;

enum class Path { Surface, Gpu };

struct View {
    SDL_Window* window = nullptr;
    Path path = Path::Surface;
    bool pace = true;
    Pacer pacer;
    int refreshHz = 0;  // the display's, as SDL tells it; 0 where it does not

    // The last frame as it came, so that a resize can draw it again without the game: the
    // presented pixels themselves, which the core leaves as they are until it says otherwise
    // (FramePixelsChanging), or else a copy of them in `kept`.
    int width = 0, height = 0;
    std::span<const uint8_t> frame;
    int framePitch = 0;
    std::vector<uint8_t> kept;
    std::array<PALETTEENTRY, 256> palette{};
    bool haveFrame = false;
    bool mappedValid = false;  // `mapped` holds `palette` in the current destination's format

    // Window surface path.
    SDL_Surface* surface = nullptr;
    bool barsPending = false;  // the surface is new: its black bars are not on screen yet
    Palette32 mapped{};  // the palette in the surface's own pixel format
    int scale = 1, left = 0, top = 0, shownW = 0, shownH = 0;
    std::vector<int> columns;  // source column of each shown column, for a window smaller than the frame

    // GPU path.
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int textureW = 0, textureH = 0;
    SDL_Rect gpuShown{};  // where the picture goes in the renderer's output, in its pixels

    // For PLOMEK_T0_NS: frames handed on and frames that changed anything, since the first.
    uint64_t presented = 0, drawn = 0;
    std::optional<int64_t> t0;  // when the program was started, in ns since 1970
    Clock::time_point first{};
};

// Made on first use; the backend's Shutdown closes it before the program ends.
View& TheView();

// The window's own surface.
bool AcquireSurface();  // as it is now: black bars once, and where the picture goes
void DrawSurfaceRows(backend::Rows rows, bool whole);

// SDL's renderer.
void UpdateScaling();
bool MakeTexture(int width, int height, std::string& whyNot);
void RenderTexture();
void UploadRows(int top, int bottom);

}  // namespace plat::sdl
