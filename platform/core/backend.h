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

// Asks for an output and returns at once, without waiting for a device: it may come a moment
// later or never. Until then sounds are kept or dropped, never waited for.
void OpenAudio();
// Starts `pcm` now in place of what plays (which fades out quickly); copies what it needs, so the
// bytes are free again when it returns. False, with why, once the output is known to be missing
// or to have failed: the core then asks no more.
bool PlayPcm(const Pcm& pcm, std::string& whyNot);
void StopPcm();  // what plays fades out

// The orderly end, once the game has returned: the backend lets go of the display and its library.
void Shutdown();

}  // namespace plat::backend
