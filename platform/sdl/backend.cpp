// The backend players run: one SDL2 window showing the 640 x 480 frame, scaled up by whole steps
// where it fits and letterboxed, full screen on the desktop unless asked for a window.
#include "core/backend.h"
#include "core/codecs/codepage.h"
#include "core/graphics/fit.h"
#include "core/win32/user.h"
#include "core/input/event_queue.h"
#include "core/input/keys.h"
#include "sdl/audio.h"
#include "sdl/desktop.h"
#include "sdl/gamepad.h"
#include "sdl/lifecycle.h"
#include "sdl/present.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace plat::backend {
namespace {

constexpr int kWidth = kPictureWidth;
constexpr int kHeight = kPictureHeight;

struct Sdl {
    bool          video = false;
    bool          x11 = false;      // SDL runs on X11, where the display can be watched cheaply
    Uint64        lastPump = 0;     // when SDL was last asked for events
    std::string   noVideo;  // why there is none, once SDL could not open a display
    SDL_Window*   window = nullptr;
    bool          fullscreen = true;
    bool          managed = true;  // a window manager carries out full-screen requests
    bool          cursorShown = true;
    std::vector<uint32_t> icon;
    int           iconWidth = 0, iconHeight = 0;

    EventQueue pending;

    void DestroyWindow()
    {
        plat::sdl::CloseView();
        if (window) SDL_DestroyWindow(window);
        window = nullptr;
    }

    void Push(Event::Kind kind, int vk = 0) { pending.Push(Event{kind, vk}); }
    bool Pop(Event& e) { return pending.Pop(e); }
};

Sdl g_sdl;

bool EnsureVideo(const Desktop& desktop, std::string& whyNot)
{
    if (g_sdl.video) return true;
    // Tried once: a display that is not there now is not there a moment later either.
    if (!g_sdl.noVideo.empty()) {
        whyNot = g_sdl.noVideo;
        return false;
    }
    sdl::WatchSignals();
    sdl::SkipComposeTable();
    // Left to itself SDL falls back on a driver that shows nothing, and a player would face a game
    // running where nobody can see it; only SDL_VIDEODRIVER gets one.
    const bool chosen = desktop.videoDriver.has_value();
    const std::string drivers = chosen ? std::string() : sdl::VisibleDrivers(desktop);
    if (!chosen) SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    if ((!chosen && drivers.empty()) || SDL_Init(SDL_INIT_VIDEO) != 0) {
        g_sdl.noVideo = chosen ? std::string("SDL cannot open a display: ") + SDL_GetError() : sdl::NoDisplayWords(desktop);
        whyNot = g_sdl.noVideo;
        return false;
    }
    if (sdl::InvisibleDriver() && !(chosen && sdl::VideoDriverIs(desktop.videoDriver->c_str()))) {
        SDL_Quit();
        g_sdl.noVideo = sdl::NoDisplayWords(desktop);
        whyNot = g_sdl.noVideo;
        return false;
    }
    sdl::WatchDisplay();
    g_sdl.video = true;
    g_sdl.x11 = sdl::VideoDriverIs("x11");
    pad::Init([](int vk, bool down) { g_sdl.Push(down ? Event::KeyDown : Event::KeyUp, vk); });
    return true;
}

// The window's size: the largest whole multiple of 640 x 480 that fits the usable desktop, or on
// a desktop smaller than that, the largest size of the picture's own shape that fits it.
SDL_Point WindowSize()
{
    SDL_Rect usable{0, 0, kWidth, kHeight};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
        SDL_DisplayMode mode{};
        if (SDL_GetDesktopDisplayMode(0, &mode) == 0) usable = {0, 0, mode.w, mode.h};
    }
    const Fit fit = FitPicture(kWidth, kHeight, usable.w, usable.h);
    return {std::max(fit.width, 1), std::max(fit.height, 1)};
}

void SetFullscreen(bool on)
{
    if (!g_sdl.window) return;
    g_sdl.fullscreen = on;
    if (on) {
        // Covering the desktop first keeps the picture whole where no window manager resizes us.
        SDL_DisplayMode desktop{};
        if (SDL_GetDesktopDisplayMode(SDL_GetWindowDisplayIndex(g_sdl.window), &desktop) == 0) {
            SDL_SetWindowPosition(g_sdl.window, 0, 0);
            SDL_SetWindowSize(g_sdl.window, desktop.w, desktop.h);
        }
        if (g_sdl.managed) SDL_SetWindowFullscreen(g_sdl.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        if (g_sdl.managed) SDL_SetWindowFullscreen(g_sdl.window, 0);
        const SDL_Point size = WindowSize();
        SDL_SetWindowSize(g_sdl.window, size.x, size.y);
        SDL_SetWindowPosition(g_sdl.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
    plat::sdl::ViewResized();
}

// SDL's scancodes are the keys' USB usages, which the key table is kept by.
static_assert(SDL_SCANCODE_A == 4 && SDL_SCANCODE_LEFT == 80 && SDL_SCANCODE_KP_ENTER == 88 && SDL_SCANCODE_RALT == 230);

// One SDL event as what the layer knows, or nothing.
void Translate(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_QUIT:
        g_sdl.Push(Event::Close);
        break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED: g_sdl.Push(Event::Activate); break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED:
            pad::PlayerLeft();
            g_sdl.Push(Event::Deactivate);
            break;
        case SDL_WINDOWEVENT_RESTORED:
            if (g_sdl.window && (SDL_GetWindowFlags(g_sdl.window) & SDL_WINDOW_INPUT_FOCUS))
                g_sdl.Push(Event::Activate);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: plat::sdl::ViewResized(); break;
        case SDL_WINDOWEVENT_EXPOSED:      plat::sdl::ViewExposed(); break;
        case SDL_WINDOWEVENT_CLOSE:        g_sdl.Push(Event::Close); break;
        default: break;
        }
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const SDL_Scancode sc = e.key.keysym.scancode;
        const int vk = keys::FromUsage(sc);
        if (!vk) break;
        const bool down = e.type == SDL_KEYDOWN;
        if (pad::KeyboardKey(sc, vk, down, (e.key.keysym.mod & KMOD_ALT) != 0, e.key.repeat != 0) ==
            keys::AltEnter::Toggle) {
            SetFullscreen(!g_sdl.fullscreen);
            g_sdl.pending.Push(Event{Event::Windowed, 0, !g_sdl.fullscreen});
        }
        break;
    }
    default:
        pad::Translate(e);
        break;
    }
}

void ApplyIcon()
{
    if (!g_sdl.window || g_sdl.icon.empty()) return;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(g_sdl.icon.data(), g_sdl.iconWidth, g_sdl.iconHeight, 32,
                                                        g_sdl.iconWidth * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return;
    SDL_SetWindowIcon(g_sdl.window, s);
    SDL_FreeSurface(s);
}

}  // namespace

bool OpenWindow(std::string_view title, const Launch& launch, std::string& whyNot)
{
    if (g_sdl.window) return true;
    if (!EnsureVideo(launch.desktop, whyNot)) return false;
    sdl::EndSessionWith(launch.endSession);

    g_sdl.fullscreen = !launch.windowed;
    g_sdl.managed = plat::sdl::HasWindowManager();
    const SDL_Point size = WindowSize();
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED, w = size.x, h = size.y;
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    SDL_DisplayMode desktop{};
    if (g_sdl.fullscreen) {
        // Made as big as the desktop, so that it covers the screen even where no window manager
        // carries out the full-screen request; where none runs, nothing is asked of it.
        flags |= g_sdl.managed ? SDL_WINDOW_FULLSCREEN_DESKTOP : SDL_WINDOW_BORDERLESS;
        if (SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
            x = y = 0;
            w = desktop.w;
            h = desktop.h;
        }
    }
    const std::string name(title);
    g_sdl.window = SDL_CreateWindow(name.c_str(), x, y, w, h, flags);
    if (!g_sdl.window) {
        whyNot = std::string("SDL cannot open a window: ") + SDL_GetError();
        return false;
    }
    if (!plat::sdl::OpenView(g_sdl.window, launch, whyNot)) {
        g_sdl.DestroyWindow();
        return false;
    }
    // Half the picture at the least, or what a smaller screen holds.
    SDL_SetWindowMinimumSize(g_sdl.window, std::min(kWidth / 2, size.x), std::min(kHeight / 2, size.y));
    SDL_ShowCursor(g_sdl.cursorShown ? SDL_ENABLE : SDL_DISABLE);
    ApplyIcon();
    SDL_RaiseWindow(g_sdl.window);
    // A window just raised has the focus; should the window manager say otherwise, its own
    // focus events follow.
    g_sdl.Push(Event::Activate);
    return true;
}

void CloseWindow()
{
    g_sdl.DestroyWindow();
}

void SetWindowTitle(std::string_view title)
{
    if (g_sdl.window) SDL_SetWindowTitle(g_sdl.window, std::string(title).c_str());
}

void SetWindowIcon(std::span<const uint32_t> argb, int width, int height)
{
    if (width <= 0 || height <= 0 || argb.size() < static_cast<size_t>(width) * static_cast<size_t>(height)) return;
    g_sdl.icon.assign(argb.begin(), argb.begin() + static_cast<std::ptrdiff_t>(width * height));
    g_sdl.iconWidth = width;
    g_sdl.iconHeight = height;
    ApplyIcon();
}

void ShowCursor(bool show)
{
    g_sdl.cursorShown = show;
    if (g_sdl.video) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

bool SetMode(int width, int height, std::string& whyNot)
{
    if (!g_sdl.video) {
        whyNot = "there is no display";
        return false;
    }
    return plat::sdl::SetViewMode(width, height, whyNot);
}

void RestoreMode()
{
    // The window keeps its size; the desktop's mode was never changed.
}

void ScreenSize(const Desktop& desktop, int& width, int& height)
{
    width = kWidth;
    height = kHeight;
    std::string whyNot;
    if (!EnsureVideo(desktop, whyNot)) return;
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        width = mode.w;
        height = mode.h;
    }
}

void Present(std::span<const uint8_t> pixels, int pitch, int width, int height,
             std::span<const PALETTEENTRY, 256> palette, Rows changed)
{
    plat::sdl::PresentView(pixels, pitch, width, height, palette, changed);
}

namespace {

// Asking SDL for events reads the display and polls every input device, some six system calls
// on X11 even when nothing came. It is asked when the display has something (one poll() to find
// out), when SDL holds events of its own, while a pad is in use (its input comes only that way),
// and four times a second besides: for pads plugged in, and what else SDL sees to by itself.
// Until SDL's pads are started, the watch for one coming is in the same poll.
bool PumpDue()
{
    if (!g_sdl.window || !g_sdl.x11) {
        pad::Look();
        return true;
    }
    const Uint64 now = SDL_GetTicks64();
    bool padCame = false;
    if (now - g_sdl.lastPump >= 250 || pad::AnyOpen() || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) ||
        sdl::DisplayHasInput(g_sdl.window, pad::WatchDescriptor(), padCame)) {
        if (padCame) pad::WatchReady();
        g_sdl.lastPump = now;
        return true;
    }
    return false;
}

}  // namespace

bool PollEvent(Event& event)
{
    if (sdl::TakeHangup()) g_sdl.Push(Event::Close);
    if (g_sdl.Pop(event)) return true;
    // SDL makes a quit signal its quit event only in a pump of its own, which SDL_PollEvent skips
    // until the events of its last one are all taken: asked for here, it comes now, not at the
    // next of four pumps a second.
    if (g_sdl.video && sdl::TakeQuitSignal()) SDL_PumpEvents();
    if (!g_sdl.video || !PumpDue()) return false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        Translate(e);
        if (g_sdl.Pop(event)) return true;
    }
    return false;
}

void WaitEvent()
{
    if (sdl::TakeHangup()) g_sdl.Push(Event::Close);
    if (!g_sdl.pending.Empty()) return;
    if (!g_sdl.video) {
        // Nothing can ever come; still no busy loop.
        SDL_Delay(100);
        return;
    }
    SDL_Event e;
    if (SDL_WaitEvent(&e)) Translate(e);
}

void FramePixelsChanging()
{
    plat::sdl::ViewFrameChanging();
}

int RefreshRate()
{
    return plat::sdl::ViewRefreshRate();
}

void Sleep(uint32_t ms)
{
    SDL_Delay(ms);
}

uint32_t Ticks()
{
    // Milliseconds since the layer first asked; only differences matter to the game.
    return static_cast<uint32_t>(SDL_GetTicks64());
}

void ShowMessage(std::string_view text, std::string_view caption)
{
    // Standard error already has the text; a box only where someone can see it.
    if (!g_sdl.video || sdl::InvisibleDriver()) return;
    const std::string t(text), c(caption);
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, c.c_str(), t.c_str(), g_sdl.window);
}

std::optional<std::string> AccountName()
{
    return plat::SystemAccountName();
}

std::string TextToUtf8(std::string_view shiftJis)
{
    return plat::ShiftJisToUtf8(shiftJis);
}

// Everything SDL holds is given back here, while the display is still there, and never from the
// destructor of a global: after a lost display that would call into a dead connection.
// Files on a disk need no word from us.
void FilesChanged() {}

void Shutdown()
{
    const bool soundClosed = sdl::CloseAudio();
    g_sdl.DestroyWindow();
    if (!g_sdl.video) return;
    sdl::StopWatchingSignals();
    // A device left open is left to the process's end, and SDL's sound with it.
    if (soundClosed) SDL_Quit();
    else SDL_QuitSubSystem(SDL_WasInit(0) & ~static_cast<Uint32>(SDL_INIT_AUDIO));
    g_sdl.video = false;
}

}  // namespace plat::backend
