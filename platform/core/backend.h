// The one seam between the layer and its backends: everything a backend gives the core, and
// everything the core hands it, is here. One implementation per folder (sdl/, headless/, web/); the
// core (windows, GDI, DirectDraw) is written once on top of this and never talks to SDL or a page.
//
// Every call comes from the program's own thread, the one that runs WinMain, and returns before
// the next; a backend may run threads of its own (SDL's sound), but they never call the core. Data
// handed to a call (spans, views) is the caller's and valid only until the call returns: a backend
// copies what it keeps. A backend reads no options, no environment and writes no file: what the
// launch decided comes in at OpenWindow, and what the player changes goes back as an event.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace plat::backend {

// The game's picture: the one display mode it sets, and the size a window is measured in.
constexpr int kPictureWidth = 640;
constexpr int kPictureHeight = 480;

// The desktop the program was started on, as its environment names it; read once by the core.
struct Desktop {
    std::optional<std::string> videoDriver;  // the driver the player chose (SDL_VIDEODRIVER), if any
    std::string x11Display;                  // DISPLAY; empty when unset
    std::string waylandDisplay;              // WAYLAND_DISPLAY; empty when unset
    std::string runtimeDir;                  // XDG_RUNTIME_DIR; empty when unset
};

// What the launch decided for the display: the command line first, then the variables that stand
// in for it, then (for the window) what the player chose last time.
struct Launch {
    enum class Renderer { Any, Surface, Gpu };
    bool     windowed = false;            // a window rather than full screen
    bool     vsync = true;                // frames keep the display's pace
    Renderer renderer = Renderer::Any;    // a way to the screen asked for by name
    std::optional<int64_t> startNs;       // when the program was started (ns since 1970), for figures
    Desktop  desktop;
    // For a display that goes away for good, when the program must end at once: the game writes
    // what it keeps (its score, its settings), touching no display, and returns. Set by the core.
    void (*endSession)() = nullptr;
};

struct Event {
    // DisplayLost: the display was taken away (a mode change, another program); every surface is lost.
    // Windowed: the player switched between full screen and a window (Alt+Enter); the core keeps
    // the choice for the next start.
    enum Kind { Activate, Deactivate, Close, KeyDown, KeyUp, DisplayLost, Windowed } kind = Activate;
    int  vk = 0;            // virtual-key code for KeyDown and KeyUp
    bool windowed = false;  // for Windowed: now in a window
};

// The game's one window, opened when it is first shown, once; later calls while it is open change
// nothing. Before it, only ScreenSize, ShowCursor, Ticks, PollEvent, WaitEvent, ShowMessage,
// FilesChanged, TextToUtf8, the sound calls and Shutdown may come. Title and texts are UTF-8.
// False, with why, when there is no display to open it on.
bool OpenWindow(std::string_view title, const Launch& launch, std::string& whyNot);
void CloseWindow();                           // after OpenWindow; the window may be opened again
void SetWindowTitle(std::string_view title);  // of the open window; nothing without one
// Straight after OpenWindow, and whenever the program's icon changes: 0xAARRGGBB, top row first.
void SetWindowIcon(std::span<const uint32_t> argb, int width, int height);
void ShowCursor(bool show);  // at any time; a window opened later takes the last word

// Exclusive display mode, taken at SetDisplayMode (after OpenWindow) and given back at
// RestoreDisplayMode or when the window goes.
bool SetMode(int width, int height, std::string& whyNot);
void RestoreMode();
// The screen's size in pixels, as GetSystemMetrics reports it; also before OpenWindow, which is
// why it gets the desktop.
void ScreenSize(const Desktop& desktop, int& width, int& height);

// Rows [top, bottom) of a frame, and of those the columns [left, right) at most; empty when
// top >= bottom. Unless narrowed, the columns are all of them.
struct Rows {
    static constexpr int kAllColumns = 1 << 30;
    int top = 0;
    int bottom = 0;
    int left = 0;
    int right = kAllColumns;
    bool Empty() const { return top >= bottom; }
    // A new palette comes only with the whole frame: that is when a backend takes it, and only then.
    bool Whole(int height) const { return top <= 0 && bottom >= height && left <= 0 && right >= kAllColumns; }
};

// Shows one 8-bit frame through its palette, once per flip, while a mode is set. `changed` holds
// every pixel that differs from the frame presented before (all of them after a palette change, a
// mode set or a restore; none when the flip changed nothing); the backend may redraw more, after
// an exposure say. It keeps the display's pace either way, where it paces at all. `palette` is
// valid until it returns; `pixels` stay as they are, and valid, until the next Present or until
// FramePixelsChanging, so a backend may draw from them again later (after a resize, say).
void Present(std::span<const uint8_t> pixels, int pitch, int width, int height,
             std::span<const PALETTEENTRY, 256> palette, Rows changed);
// The pixels of the last Present are about to change or go: a backend that still draws from them
// takes what it needs now.
void FramePixelsChanging();

// Events: one waiting event, or false at once. WaitEvent sleeps until one comes (no processor time
// meanwhile) and may return without one; the core then asks again.
bool PollEvent(Event& event);
void WaitEvent();
uint32_t Ticks();  // milliseconds of a clock that only moves on; wraps at 2^32
// How many times a second the display shows a new frame, where Present keeps that pace; 0 where
// it is not known.
int RefreshRate();
void Sleep(uint32_t ms);  // Sleep's: the calling thread, for that long
// A modal box with `text` and `caption`, once the core has written them on standard error; returns
// when the player has closed it, or at once where nobody could see one.
void ShowMessage(std::string_view text, std::string_view caption);

// The game's texts are Shift-JIS (code page 932); this is them in UTF-8, bytes that are not valid
// Shift-JIS as U+FFFD. A backend with a decoder of its own (the browser's) uses it; the others
// hand over to the core's (core/codecs/codepage.h).
std::string TextToUtf8(std::string_view shiftJis);

// The name of the player's account, for a best score; none where there is no login (a page, whose
// browser would make one up). The desktop's and the tests' hand over to the core's
// (core/win32/user.h).
std::optional<std::string> AccountName();

// Files the program keeps (scores, settings) were written, renamed or removed; a backend whose
// storage must be told so (the browser's) saves them now.
void FilesChanged();

// Sound: one output, asked for when the program plays its first sound. The core has checked a
// sound before it comes here; `Frame` reads it the same way for every backend.
struct Pcm {
    std::span<const uint8_t> bytes;  // whole frames, little-endian; read only within PlayPcm
    int rate = 0;                    // frames a second, 8000 to 48000
    int bits = 0;                    // 8 (unsigned) or 16 (signed)
    int channels = 0;                // 1 or 2

    // A backend keeps at most this many frames of a sound (four seconds at the highest rate); a
    // longer one is cut there.
    static constexpr size_t kMaxFrames = 48000 * 4;
    // A sound taken over fades out this long instead of stopping with a click.
    static constexpr int kFadeMs = 6;

    size_t Frames() const { return bytes.size() / static_cast<size_t>(bits / 8 * channels); }
    // Frame i as one 16-bit sample: both channels of a stereo frame count alike.
    int Frame(size_t i) const
    {
        const size_t width = static_cast<size_t>(bits / 8);
        int sum = 0;
        for (size_t c = 0; c < static_cast<size_t>(channels); ++c) {
            const size_t at = (i * static_cast<size_t>(channels) + c) * width;
            sum += bits == 8 ? (bytes[at] - 128) * 256 : static_cast<int16_t>(bytes[at] | bytes[at + 1] << 8);
        }
        return sum / channels;
    }
};

// Asks for an output, once, at the first sound, and returns at once without waiting for a device:
// it may come a moment later or never. Until then sounds are kept or dropped, never waited for.
void OpenAudio();
// After OpenAudio: starts `pcm` now in place of what plays (which fades out in kFadeMs); copies
// what it needs, so the bytes are free again when it returns. False, with why, once the output is
// known to be missing or to have failed: the core then asks no more.
bool PlayPcm(const Pcm& pcm, std::string& whyNot);
void StopPcm();  // what plays fades out; nothing when nothing plays

// The orderly end, once, after the game has returned (also when no window was ever opened): the
// backend lets go of the display, the sound and its library. Nothing else is called after it.
void Shutdown();

}  // namespace plat::backend
