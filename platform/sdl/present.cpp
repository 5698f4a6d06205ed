// The picture on the screen: the window surface or the GPU renderer, only the rows that changed, at the display's pace.
#include "sdl/present.h"

#include "sdl/desktop.h"
#include "sdl/view.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace plat::sdl {
namespace {

Path ChosenPath(backend::Launch::Renderer asked)
{
    if (asked == backend::Launch::Renderer::Surface) return Path::Surface;
    if (asked == backend::Launch::Renderer::Gpu) return Path::Gpu;
    // Where SDL has a window framebuffer of its own (X11 shared memory, the off-screen drivers),
    // it beats the renderer: the GL drivers of virtual machines and remote desktops are software
    // rasterisers, and even a real GPU gains nothing on a 640 x 480 picture that rarely changes.
    if (VideoDriverIs("x11") || InvisibleDriver()) return Path::Surface;
    return Path::Gpu;
}

void ReadRefresh()
{
    SDL_DisplayMode mode{};
    int hz = 0;
    if (TheView().window && SDL_GetWindowDisplayMode(TheView().window, &mode) == 0) hz = mode.refresh_rate;
    if (hz <= 0 && SDL_GetDesktopDisplayMode(0, &mode) == 0) hz = mode.refresh_rate;
    TheView().pacer.SetRefresh(hz);
    TheView().refreshHz = hz;
}

// The frame shown, copied into `kept` (sized for it already) from wherever it is.
void KeepCopy(View& v)
{
    if (v.frame.data() == v.kept.data()) return;
    const size_t w = static_cast<size_t>(v.width);
    for (size_t y = 0; y < static_cast<size_t>(v.height); ++y) {
        const size_t from = y * static_cast<size_t>(v.framePitch);
        if (from + w > v.frame.size()) break;
        std::memcpy(v.kept.data() + y * w, v.frame.data() + from, w);
    }
}

// Keeps the rows that changed, and the palette, for drawing the frame again later.
void KeepFrame(std::span<const uint8_t> pixels, int pitch, int width, int height,
               std::span<const PALETTEENTRY, 256> palette, backend::Rows& changed)
{
    View& v = TheView();
    const bool resized = width != v.width || height != v.height || !v.haveFrame;
    if (resized) {
        v.width = width;
        v.height = height;
        changed = {0, height};
    }
    changed.top = std::max(changed.top, 0);
    changed.bottom = std::min(changed.bottom, height);
    if (changed.Whole(height)) {
        std::copy(palette.begin(), palette.end(), v.palette.begin());
        v.mappedValid = false;
    }
    const size_t w = static_cast<size_t>(width);
    const size_t h = static_cast<size_t>(height);
    if (pitch >= width && pixels.size() >= static_cast<size_t>(pitch) * (h - 1) + w) {
        // Whole: drawn from where it is, until the core says it changes.
        v.frame = pixels.first(static_cast<size_t>(pitch) * (h - 1) + w);
        v.framePitch = pitch;
        v.haveFrame = true;
        return;
    }
    // Short of rows: what it holds, over what was kept, and black below.
    if (v.frame.data() != v.kept.data() || resized) {
        v.kept.assign(w * h, 0);
        if (!resized) KeepCopy(v);
    }
    for (int y = changed.top; y < changed.bottom; ++y) {
        const size_t from = static_cast<size_t>(y) * static_cast<size_t>(pitch);
        if (from + w > pixels.size()) break;
        std::memcpy(v.kept.data() + static_cast<size_t>(y) * w, pixels.data() + from, w);
    }
    v.frame = v.kept;
    v.framePitch = width;
    v.haveFrame = true;
}

// For measurements: the wall-clock time (ns since 1970) at which the program was started, when
// the launch knows it, makes the first frame on screen say how long it took to get there, and the
// end say how many frames went out.
int64_t WallNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void CountFrame()
{
    View& v = TheView();
    ++v.presented;
    if (v.presented > 1) return;
    v.first = Clock::now();
    if (!v.t0) return;
    std::fprintf(stderr, "plomek: first frame %.1f ms after start\n", double(WallNow() - *v.t0) / 1e6);
}

void Pace()
{
    View& v = TheView();
    if (v.pace) std::this_thread::sleep_until(v.pacer.Deadline(Clock::now()));
}

}  // namespace

View& TheView()
{
    static View view;
    return view;
}

bool OpenView(SDL_Window* window, const backend::Launch& launch, std::string& whyNot)
{
    View& v = TheView();
    v.window = window;
    v.path = ChosenPath(launch.renderer);
    v.pace = launch.vsync;
    v.t0 = launch.startNs;
    ReadRefresh();
    if (v.path == Path::Surface) {
        // SDL's own shared-memory framebuffer, not a texture drawn by GL behind our back.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (AcquireSurface()) return true;
        v.path = Path::Gpu;  // a format we do not draw into: the renderer copes with any
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    const Uint32 vsync = v.pace ? SDL_RENDERER_PRESENTVSYNC : 0;
    v.renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | vsync);
    if (!v.renderer) v.renderer = SDL_CreateRenderer(window, -1, vsync);
    if (!v.renderer) {
        whyNot = std::string("SDL cannot draw in the window: ") + SDL_GetError();
        return false;
    }
    UpdateScaling();
    SDL_SetRenderDrawColor(v.renderer, 0, 0, 0, 255);
    return true;
}

void CloseView()
{
    View& v = TheView();
    if (v.presented > 1 && v.t0) {
        const double seconds = std::chrono::duration<double>(Clock::now() - v.first).count();
        std::fprintf(stderr, "plomek: %llu frames in %.2f s (%.1f per second), %llu of them changed\n",
                     static_cast<unsigned long long>(v.presented - 1), seconds, double(v.presented - 1) / seconds,
                     static_cast<unsigned long long>(v.drawn));
    }
    if (v.texture) SDL_DestroyTexture(v.texture);
    if (v.renderer) SDL_DestroyRenderer(v.renderer);
    v = View{};
}

bool ViewOpen()
{
    return TheView().window && (TheView().surface || TheView().renderer);
}

bool SetViewMode(int width, int height, std::string& whyNot)
{
    View& v = TheView();
    if (!ViewOpen()) {
        whyNot = "there is no window to show the mode in";
        return false;
    }
    if (v.path == Path::Gpu) return MakeTexture(width, height, whyNot);
    if (width != v.width || height != v.height) {
        v.width = width;
        v.height = height;
        v.haveFrame = false;
        AcquireSurface();
    }
    return true;
}

void PresentView(std::span<const uint8_t> pixels, int pitch, int width, int height,
                 std::span<const PALETTEENTRY, 256> palette, backend::Rows changed)
{
    View& v = TheView();
    if (!ViewOpen() || width <= 0 || height <= 0 || pitch < width) return;
    const bool resized = width != v.width || height != v.height;
    KeepFrame(pixels, pitch, width, height, palette, changed);
    if (v.path == Path::Surface) {
        if (resized || !v.surface) AcquireSurface();
        DrawSurfaceRows(changed, false);
        v.drawn += !changed.Empty();
        CountFrame();
        Pace();
        return;
    }
    std::string whyNot;
    if (!MakeTexture(width, height, whyNot)) return;
    UploadRows(changed.top, changed.bottom);
    if (!changed.Empty()) {
        RenderTexture();
        ++v.drawn;
        CountFrame();
        if (v.pace) v.pacer.Refreshed(Clock::now());
    } else {
        CountFrame();
        Pace();
    }
}

void ViewResized()
{
    View& v = TheView();
    if (!v.window) return;
    ReadRefresh();
    if (v.path == Path::Gpu) {
        UpdateScaling();
        if (v.texture && v.haveFrame) RenderTexture();
        return;
    }
    // The old surface went with the old size.
    if (!AcquireSurface()) return;
    DrawSurfaceRows({0, v.height}, true);
}

void ViewExposed()
{
    View& v = TheView();
    if (v.path == Path::Gpu) {
        if (v.renderer && v.texture && v.haveFrame) RenderTexture();
        return;
    }
    if (v.surface && v.haveFrame) SDL_UpdateWindowSurface(v.window);
}

void ViewFrameChanging()
{
    View& v = TheView();
    if (!v.haveFrame || v.frame.data() == v.kept.data()) return;
    v.kept.assign(static_cast<size_t>(v.width) * static_cast<size_t>(v.height), 0);
    KeepCopy(v);
    v.frame = v.kept;
    v.framePitch = v.width;
}

int ViewRefreshRate()
{
    // Without the display's pace (for measurements) a frame is shown the moment it comes, so the
    // game never waits for one either.
    const View& v = TheView();
    return v.pace ? v.refreshHz : 1000;
}

}  // namespace plat::sdl
