// The picture on the screen: the window surface or the GPU renderer, only the rows that changed, at the display's pace.
#include "sdl/present.h"

#include "sdl/desktop.h"

#include "core/options.h"
#include "core/pixels.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace plat::sdl {
namespace {

using Clock = std::chrono::steady_clock;

// Frames go out at the display's refresh on absolute deadlines, so a late frame is caught up and
// the pace never drifts; far behind (a stall, a drag), it starts afresh instead of rushing.
class Pacer {
public:
    void SetRefresh(int hz) { period_ = std::chrono::nanoseconds(1'000'000'000 / (hz > 0 ? hz : 60)); }
    void Wait()
    {
        const Clock::time_point now = Clock::now();
        if (next_ == Clock::time_point{} || now > next_ + period_) {
            next_ = now;
        } else if (now < next_) {
            std::this_thread::sleep_until(next_);
        }
        next_ += period_;
    }
    // The display itself just waited for its refresh.
    void Refreshed() { next_ = Clock::now() + period_; }

private:
    std::chrono::nanoseconds period_{1'000'000'000 / 60};
    Clock::time_point next_{};
};

enum class Path { Surface, Gpu };

struct View {
    SDL_Window* window = nullptr;
    Path path = Path::Surface;
    bool pace = true;
    Pacer pacer;

    // The last frame as it came, so that a resize can draw it again without the game.
    int width = 0, height = 0;
    std::vector<uint8_t> frame;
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

    // For PLOMEK_T0_NS: frames handed on and frames that changed anything, since the first.
    uint64_t presented = 0, drawn = 0;
    Clock::time_point first{};
};

// Made on first use; the backend's Shutdown closes it before the program ends.
View& TheView()
{
    static View view;
    return view;
}

Path ChosenPath()
{
    if (EnvIs("PLOMEK_RENDERER", "gpu")) return Path::Gpu;
    if (EnvIs("PLOMEK_RENDERER", "surface")) return Path::Surface;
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
}

// Keeps the rows that changed, and the palette, for drawing the frame again later.
void KeepFrame(std::span<const uint8_t> pixels, int pitch, int width, int height,
               std::span<const PALETTEENTRY, 256> palette, backend::Rows& changed)
{
    View& v = TheView();
    if (width != v.width || height != v.height || !v.haveFrame) {
        v.width = width;
        v.height = height;
        v.frame.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
        changed = {0, height};
    }
    changed.top = std::max(changed.top, 0);
    changed.bottom = std::min(changed.bottom, height);
    // A new palette comes only with the whole frame, so that is when it is taken.
    if (changed.top == 0 && changed.bottom == height) {
        std::copy(palette.begin(), palette.end(), v.palette.begin());
        v.mappedValid = false;
    }
    const size_t w = static_cast<size_t>(width);
    for (int y = changed.top; y < changed.bottom; ++y) {
        const size_t from = static_cast<size_t>(y) * static_cast<size_t>(pitch);
        if (from + w > pixels.size()) break;
        std::memcpy(v.frame.data() + static_cast<size_t>(y) * w, pixels.data() + from, w);
    }
    v.haveFrame = true;
}

// --- The window's own surface ---

// Takes the window's surface as it is now: black bars once, and where the picture goes.
bool AcquireSurface()
{
    View& v = TheView();
    v.surface = SDL_GetWindowSurface(v.window);
    if (!v.surface || v.surface->format->BytesPerPixel != 4) {
        v.surface = nullptr;
        return false;
    }
    SDL_FillRect(v.surface, nullptr, SDL_MapRGB(v.surface->format, 0, 0, 0));
    v.barsPending = true;
    v.mappedValid = false;  // mapped again for this surface's format
    const int fw = v.width > 0 ? v.width : 640, fh = v.height > 0 ? v.height : 480;
    const int sw = v.surface->w, sh = v.surface->h;
    v.scale = std::min(sw / fw, sh / fh);
    if (v.scale >= 1) {
        v.shownW = fw * v.scale;
        v.shownH = fh * v.scale;
    } else {
        // Smaller than the frame: all of it still shows, shrunk, in its own shape.
        v.shownW = std::min(sw, sh * fw / fh);
        v.shownH = std::min(sh, v.shownW * fh / fw);
        v.columns.resize(static_cast<size_t>(std::max(v.shownW, 0)));
        for (int x = 0; x < v.shownW; ++x) v.columns[static_cast<size_t>(x)] = x * fw / v.shownW;
    }
    v.left = (sw - v.shownW) / 2;
    v.top = (sh - v.shownH) / 2;
    return true;
}

void MapPalette()
{
    View& v = TheView();
    for (size_t i = 0; i < 256; ++i)
        v.mapped[i] = SDL_MapRGB(v.surface->format, v.palette[i].peRed, v.palette[i].peGreen, v.palette[i].peBlue);
    v.mappedValid = true;
}

// Draws rows [top, bottom) of the kept frame into the surface and shows them; the whole window
// when `whole`.
void DrawSurfaceRows(int top, int bottom, bool whole)
{
    View& v = TheView();
    if (!v.surface || !v.haveFrame || v.shownW <= 0 || v.shownH <= 0) return;
    if (!v.mappedValid) {
        MapPalette();
        top = 0;
        bottom = v.height;
    }
    whole = whole || v.barsPending;
    if (v.scale < 1) {
        top = 0;
        bottom = v.height;
    }
    if (top >= bottom) return;
    if (SDL_MUSTLOCK(v.surface) && SDL_LockSurface(v.surface) != 0) return;
    const int pitch = v.surface->pitch / 4;
    const size_t origin = static_cast<size_t>(v.top) * static_cast<size_t>(pitch) + static_cast<size_t>(v.left);
    const size_t total = static_cast<size_t>(pitch) * static_cast<size_t>(v.surface->h);
    std::span<uint32_t> dst(static_cast<uint32_t*>(v.surface->pixels) + origin, total - origin);
    SDL_Rect rect{v.left, v.top + top * v.scale, v.shownW, (bottom - top) * v.scale};
    if (v.scale >= 1) {
        ExpandScaled(v.frame, v.width, v.width, top, bottom, v.mapped, v.scale, dst, pitch);
    } else {
        for (int y = 0; y < v.shownH; ++y) {
            const uint8_t* in = v.frame.data() + static_cast<size_t>(y * v.height / v.shownH) * static_cast<size_t>(v.width);
            uint32_t* out = dst.data() + static_cast<size_t>(y) * static_cast<size_t>(pitch);
            for (int x = 0; x < v.shownW; ++x) out[x] = v.mapped[in[v.columns[static_cast<size_t>(x)]]];
        }
        rect = {v.left, v.top, v.shownW, v.shownH};
    }
    if (SDL_MUSTLOCK(v.surface)) SDL_UnlockSurface(v.surface);
    v.barsPending = false;
    if (whole)
        SDL_UpdateWindowSurface(v.window);
    else
        SDL_UpdateWindowSurfaceRects(v.window, &rect, 1);
}

// --- SDL's renderer ---

void UpdateScaling()
{
    View& v = TheView();
    if (!v.renderer) return;
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(v.renderer, &w, &h);
    const int lw = v.textureW ? v.textureW : 640, lh = v.textureH ? v.textureH : 480;
    SDL_RenderSetLogicalSize(v.renderer, lw, lh);
    // Whole steps only where the frame fits at least once; a smaller output still shows all of it.
    SDL_RenderSetIntegerScale(v.renderer, (w >= lw && h >= lh) ? SDL_TRUE : SDL_FALSE);
}

bool MakeTexture(int width, int height, std::string& whyNot)
{
    View& v = TheView();
    if (v.texture && width == v.textureW && height == v.textureH) return true;
    if (v.texture) SDL_DestroyTexture(v.texture);
    v.texture = SDL_CreateTexture(v.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!v.texture) {
        whyNot = std::string("SDL cannot make the screen texture: ") + SDL_GetError();
        v.textureW = v.textureH = 0;
        return false;
    }
    v.textureW = width;
    v.textureH = height;
    UpdateScaling();
    return true;
}

void RenderTexture()
{
    View& v = TheView();
    SDL_RenderClear(v.renderer);
    SDL_RenderCopy(v.renderer, v.texture, nullptr, nullptr);
    SDL_RenderPresent(v.renderer);
}

void UploadRows(int top, int bottom)
{
    View& v = TheView();
    if (top >= bottom) return;
    if (!v.mappedValid) {
        v.mapped = ExpandPalette(v.palette);
        v.mappedValid = true;
    }
    const SDL_Rect rect{0, top, v.width, bottom - top};
    void* bits = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(v.texture, &rect, &bits, &pitch) != 0) return;
    const int dstPitch = pitch / 4;
    std::span<uint32_t> dst(static_cast<uint32_t*>(bits), static_cast<size_t>(dstPitch) * static_cast<size_t>(bottom - top));
    const size_t from = static_cast<size_t>(top) * static_cast<size_t>(v.width);
    ExpandPixels(std::span(v.frame).subspan(from), v.width, v.width, bottom - top, v.mapped, dst, dstPitch);
    SDL_UnlockTexture(v.texture);
}

// For measurements: PLOMEK_T0_NS, the wall-clock time (ns since 1970) at which the program was
// started, makes the first frame on screen say how long it took to get there, and the end say how
// many frames went out.
void CountFrame()
{
    View& v = TheView();
    ++v.presented;
    if (v.presented > 1) return;
    v.first = Clock::now();
    const char* t0 = std::getenv("PLOMEK_T0_NS");
    if (!t0) return;
    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::system_clock::now().time_since_epoch()).count();
    std::fprintf(stderr, "plomek: first frame %.1f ms after start\n", double(now - std::atoll(t0)) / 1e6);
}

}  // namespace

bool OpenView(SDL_Window* window, std::string& whyNot)
{
    View& v = TheView();
    v.window = window;
    v.path = ChosenPath();
    v.pace = !(LaunchDisplayOptions().noVsync || EnvIs("PLOMEK_NO_VSYNC", "1"));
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
    if (v.presented > 1 && std::getenv("PLOMEK_T0_NS")) {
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
        DrawSurfaceRows(changed.top, changed.bottom, false);
        v.drawn += !changed.Empty();
        CountFrame();
        if (v.pace) v.pacer.Wait();
        return;
    }
    std::string whyNot;
    if (!MakeTexture(width, height, whyNot)) return;
    UploadRows(changed.top, changed.bottom);
    if (!changed.Empty()) {
        RenderTexture();
        ++v.drawn;
        CountFrame();
        if (v.pace) v.pacer.Refreshed();
    } else {
        CountFrame();
        if (v.pace) v.pacer.Wait();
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
    DrawSurfaceRows(0, v.height, true);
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

}  // namespace plat::sdl
