// The backend a browser runs: the frame goes into the page's 640 x 480 canvas, keys and activation
// come from the page. The game's loop blocks, so with ASYNCIFY it gives the browser its turn in
// Present (until the next animation frame) and in WaitEvent (until the page has something for it).
// The page's half lives in page.js; this file is the only one that calls it, and the page calls
// back only to hand over what it heard (plomek_web_*).
#include "core/backend.h"
#include "core/input/event_queue.h"
#include "core/graphics/fit.h"
#include "core/graphics/pixels.h"
#include "core/input/holding.h"
#include "core/input/keys.h"
#include "core/input/taps.h"
#include "core/win32/user.h"

#include <emscripten.h>
#include <emscripten/em_js.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

// clang-format off
EM_JS(int, plomek_page_open, (const char* title, int length), {
    return PlomekPage.open(UTF8ToString(title, length)) ? 1 : 0;
});
EM_JS(void, plomek_page_close, (), { PlomekPage.close(); });
EM_JS(void, plomek_page_title, (const char* title, int length), { document.title = UTF8ToString(title, length); });
EM_JS(void, plomek_page_icon, (const uint32_t* argb, int width, int height), {
    PlomekPage.icon(argb, width, height);
});
EM_JS(void, plomek_page_cursor, (int show), { PlomekPage.cursor(show !== 0); });
EM_JS(void, plomek_page_mode, (int width, int height), { PlomekPage.mode(width, height); });
EM_JS(void, plomek_page_rows, (const uint8_t* rgba, int width, int height, int top, int bottom), {
    PlomekPage.rows(rgba, width, height, top, bottom);
});
EM_ASYNC_JS(void, plomek_page_next_frame, (), { await PlomekPage.nextFrame(); });
EM_JS(void, plomek_page_woken, (int frameToo), { PlomekPage.woken(frameToo !== 0); });
EM_JS(void, plomek_page_toggle_fullscreen, (), { PlomekPage.toggleFullscreen(); });
EM_JS(void, plomek_page_key_heard, (int vk, int down), { PlomekPage.keyHeard(vk, down !== 0); });
EM_ASYNC_JS(void, plomek_page_wait, (), { await PlomekPage.waitEvent(); });
EM_ASYNC_JS(void, plomek_page_sleep, (int ms), { await new Promise((done) => setTimeout(done, ms)); });
EM_JS(int, plomek_page_pads, (int32_t* state, int count), { return PlomekPage.pads(state, count) ? 1 : 0; });
// The settings' delay (which 0) or the code of an action's key (which 1...) into plomek_web_code().
EM_JS(int, plomek_page_setting, (int which), { return PlomekPage.setting(which); });
EM_ASYNC_JS(void, plomek_page_message, (const char* text, int textLength, const char* caption, int captionLength), {
    await PlomekPage.message(UTF8ToString(text, textLength), UTF8ToString(caption, captionLength));
});
// The page's saved files (storage.js) go to the browser's storage once they change.
EM_JS(void, plomek_storage_sync, (), {
    if (typeof PlomekStorage !== 'undefined') PlomekStorage.sync();
});
// clang-format on

namespace plat::backend {
namespace {

constexpr int kWidth = kPictureWidth;
constexpr int kHeight = kPictureHeight;

int Length(std::string_view s)
{
    return static_cast<int>(std::min<size_t>(s.size(), 1u << 20));
}

struct Screen {
    bool open = false;
    int  width = 0, height = 0;
    std::vector<uint32_t> rgba;  // the canvas's pixels, R G B A in memory; made at each mode set
    Palette32 colours{};  // the palette as canvas pixels
};

Screen g_screen;

// The pads the page reads once a frame: for each, whether it is there, its controls as bits in
// pads::Control order, and the left stick's two axes.
constexpr int kPads = 4;
struct PadState {
    int32_t connected, buttons, x, y;
};

static_assert(kPads <= input::Keys::kPads);

struct Input {
    EventQueue events;
    input::Keys keys;
    input::Taps taps;  // the page's buttons and the pads' buttons act once for each tap
    std::array<bool, kPads> connected{};
    std::array<PadState, kPads> padState{};
    std::array<int32_t, kPads> padPressed{};  // the buttons as the pad last reported them
    std::array<int32_t, kPads> padHeldOn{};   // let go on the pad, held on until the game has acted
    std::array<char, 32> code{};   // the page writes a key's KeyboardEvent.code here, ASCII
};

Input g_input;

// The clock as the game reads it: the moment it got its turn back from the page, so that its reads
// within one turn agree with each other and with the taps' copy of its key rule. A long turn (the
// start, a restore) sees time pass all the same.
uint64_t g_turnMs = 0;
bool g_turnSet = false;
bool g_keysReadThisTurn = false;

void TurnBegins()
{
    g_turnMs = static_cast<uint64_t>(emscripten_get_now());
    g_turnSet = true;
    g_keysReadThisTurn = false;
}

// The source a tap was held on for: 0 the page's buttons, else a pad's control.
constexpr int kPageButtons = 0;
int PadSource(size_t pad, int control) { return 1 + static_cast<int>(pad) * 16 + control; }

void LetGoTap(int vk, int who)
{
    if (who == kPageButtons) {
        g_input.keys.Button(vk, false);
        return;
    }
    const size_t pad = static_cast<size_t>((who - 1) / 16);
    if (pad < kPads) g_input.padHeldOn[pad] &= ~(1 << ((who - 1) % 16));  // let go at the next report
}

void KeysRead(std::span<const BYTE, 256> keys)
{
    g_keysReadThisTurn = true;
    g_input.taps.Read(keys, Ticks(), LetGoTap);
}

// The delay and the actions' keys as the settings give them, for the taps' copy of the key rule.
void TakeSettings()
{
    input::Taps::Keymap map;
    int* const actions[] = {&map.right, &map.left, &map.up, &map.turn, &map.turnBack, &map.newGame, &map.slower, &map.faster};
    for (size_t i = 0; i < std::size(actions); ++i) {
        if (!plomek_page_setting(static_cast<int>(i) + 1)) continue;
        g_input.code.back() = 0;
        if (const int vk = keys::FromCode(g_input.code.data())) *actions[i] = vk;
    }
    g_input.taps.SetKeys(map);
    if (const int delay = plomek_page_setting(0); delay > 0) g_input.taps.SetDelay(delay);
}

void Push(Event::Kind kind, int vk = 0)
{
    g_input.events.Push(Event{kind, vk});
    // A hidden page gets no animation frames: a frame waiting for one would wait until it is back.
    plomek_page_woken(kind == Event::Deactivate || kind == Event::Close ? 1 : 0);
}

void KeyChanged(int vk, bool down)
{
    Push(down ? Event::KeyDown : Event::KeyUp, vk);
}

// A pad unplugged lets go of what it held; one plugged in is taken up at once.
void PollPads()
{
    static_assert(sizeof(PadState) == 4 * sizeof(int32_t));
    if (!plomek_page_pads(&g_input.padState[0].connected, kPads)) return;
    for (size_t i = 0; i < kPads; ++i) {
        const PadState& s = g_input.padState[i];
        pads::Pad& pad = g_input.keys.Pad(i);
        if (!s.connected) {
            if (g_input.connected[i]) pad.LetGo(g_input.keys.Holders());
            g_input.connected[i] = false;
            g_input.padPressed[i] = g_input.padHeldOn[i] = 0;
            continue;
        }
        g_input.connected[i] = true;
        for (int c = 0; c < pads::kControls; ++c) {
            const int32_t bit = 1 << c, was = g_input.padPressed[i] & bit, now = s.buttons & bit;
            const int vk = pads::KeyOf(static_cast<pads::Control>(c));
            if (now && !was) g_input.taps.Press(vk);
            if (!now && was && !g_input.taps.Release(vk, PadSource(i, c))) g_input.padHeldOn[i] |= bit;
            pad.Button(static_cast<pads::Control>(c), ((s.buttons | g_input.padHeldOn[i]) & bit) != 0,
                       g_input.keys.Holders());
        }
        g_input.padPressed[i] = s.buttons;
        pad.StickX(s.x, g_input.keys.Holders());
        pad.StickY(s.y, g_input.keys.Holders());
    }
}

void SetSize(int width, int height)
{
    g_screen.width = width;
    g_screen.height = height;
    g_screen.rgba.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0xFF000000u);
    plomek_page_mode(width, height);
}


}  // namespace

bool OpenWindow(std::string_view title, const Launch&, std::string& whyNot)
{
    if (g_screen.open) return true;
    if (!plomek_page_open(title.data(), Length(title))) {
        whyNot = "the page has no canvas to draw on";
        return false;
    }
    g_screen.open = true;
    g_input.keys.SetSink(KeyChanged);
    TakeSettings();
    SetKeyReadHook(KeysRead);
    return true;
}

void CloseWindow()
{
    g_screen.open = false;
    plomek_page_close();
}

void SetWindowTitle(std::string_view title)
{
    if (g_screen.open) plomek_page_title(title.data(), Length(title));
}

void SetWindowIcon(std::span<const uint32_t> argb, int width, int height)
{
    if (width <= 0 || height <= 0 || argb.size() < static_cast<size_t>(width) * static_cast<size_t>(height)) return;
    plomek_page_icon(argb.data(), width, height);
}

void ShowCursor(bool show)
{
    plomek_page_cursor(show ? 1 : 0);
}

bool SetMode(int width, int height, std::string& whyNot)
{
    if (!g_screen.open) {
        whyNot = "there is no canvas to show the mode in";
        return false;
    }
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096) {
        whyNot = "the canvas cannot take that size";
        return false;
    }
    if (width != g_screen.width || height != g_screen.height) SetSize(width, height);
    return true;
}

void RestoreMode()
{
    // The page keeps its canvas; nothing of the machine's display was changed.
}

void ScreenSize(const Desktop&, int& width, int& height)
{
    width = kWidth;
    height = kHeight;
}

namespace {

// The page's animation frames come at the display's refresh; the shortest time between two of
// them lately is taken for its period (it drifts up slowly, in case the display changed).
double g_frameMs = 0;
double g_lastFrame = 0;

void NoteFrame(double now)
{
    const double gap = now - g_lastFrame;
    g_lastFrame = now;
    if (gap <= 2 || gap > 250) return;  // a frame dropped or held up by the page says nothing of it
    g_frameMs = g_frameMs == 0 || gap < g_frameMs ? gap : g_frameMs + (gap - g_frameMs) / 256;
}

}  // namespace

void Present(std::span<const uint8_t> pixels, int pitch, int width, int height,
             std::span<const PALETTEENTRY, 256> palette, Rows changed)
{
    if (!g_screen.open) return;
    if (width > 0 && height > 0 && pitch >= width) {
        bool whole = false;
        if (width != g_screen.width || height != g_screen.height) {
            std::string whyNot;
            if (!SetMode(width, height, whyNot)) return;
            whole = true;
        }
        int top = std::clamp(changed.top, 0, height);
        int bottom = std::clamp(changed.bottom, 0, height);
        if (whole || changed.Whole(height)) {
            g_screen.colours = ExpandPaletteRgba(palette);
            top = 0;
            bottom = height;
        }
        // Rows the frame does not hold are left as they were.
        const size_t rowsHeld = pixels.size() < static_cast<size_t>(width)
                                    ? 0
                                    : (pixels.size() - static_cast<size_t>(width)) / static_cast<size_t>(pitch) + 1;
        bottom = std::min<int>(bottom, static_cast<int>(std::min<size_t>(rowsHeld, static_cast<size_t>(height))));
        if (top < bottom) {
            ExpandPixels(pixels.subspan(static_cast<size_t>(top) * static_cast<size_t>(pitch)), pitch, width, bottom - top,
                         g_screen.colours, std::span(g_screen.rgba).subspan(static_cast<size_t>(top) * static_cast<size_t>(width)),
                         width);
            plomek_page_rows(reinterpret_cast<const uint8_t*>(g_screen.rgba.data()), width, height, top, bottom);
        }
    }
    // A frame the game shows without reading its keys is a paused one (taps.h).
    if (!g_keysReadThisTurn) g_input.taps.Unread(Ticks());
    // The pace is the page's animation frames, whether anything changed or not; the pads are read
    // once a frame, in time for the next.
    plomek_page_next_frame();
    NoteFrame(emscripten_get_now());
    TurnBegins();
    PollPads();
}

bool PollEvent(Event& event)
{
    return g_input.events.Pop(event);
}

void WaitEvent()
{
    // The page runs its handlers only while the game waits, so nothing can come in between.
    if (g_input.events.Empty()) {
        plomek_page_wait();
        TurnBegins();
    }
}

void FramePixelsChanging()
{
    // The canvas has its own copy of every frame.
}

int RefreshRate()
{
    return g_frameMs > 0 ? static_cast<int>(1000 / g_frameMs + 0.5) : 0;
}

void Sleep(uint32_t ms)
{
    plomek_page_sleep(static_cast<int>(std::min<uint32_t>(ms, 0x7FFFFFFF)));
}

uint32_t Ticks()
{
    // The page's monotonic clock, in milliseconds since it loaded; the game wants only differences.
    const auto now = static_cast<uint64_t>(emscripten_get_now());
    return static_cast<uint32_t>(g_turnSet && now - g_turnMs <= 100 ? g_turnMs : now);
}

void ShowMessage(std::string_view text, std::string_view caption)
{
    plomek_page_message(text.data(), Length(text), caption.data(), Length(caption));
    TurnBegins();
}

// A page has no login name: its scores go under the name the settings give, or none, rather than
// under the placeholder account the browser's C library makes up.
std::optional<std::string> AccountName()
{
    return std::nullopt;
}

void FilesChanged()
{
    plomek_storage_sync();
}

void Shutdown()
{
    // The page keeps its canvas; it says the game has ended once main returns.
}

}  // namespace plat::backend

// What the page hears, handed over as it happens.
extern "C" {

EMSCRIPTEN_KEEPALIVE char* plomek_web_code()
{
    return plat::backend::g_input.code.data();
}

// A key went down or up; the code is in plomek_web_code(). True when the page should keep the key
// from the browser.
EMSCRIPTEN_KEEPALIVE int plomek_web_key(int down, int alt, int ctrlOrMeta, int repeat)
{
    using namespace plat::backend;
    auto& code = g_input.code;
    code.back() = 0;
    const int vk = plat::keys::FromCode(code.data());
    if (!vk) return 0;
    switch (g_input.keys.Keyboard(plat::keys::UsageFromCode(code.data()), vk, down != 0, alt != 0, repeat != 0)) {
    case plat::keys::AltEnter::Toggle: plomek_page_toggle_fullscreen(); return 1;
    case plat::keys::AltEnter::Swallow: return 1;
    case plat::keys::AltEnter::Pass: break;
    }
    plomek_page_key_heard(vk, down);
    // The game's keys do nothing else on the page (arrows and space would scroll it, F1 would open
    // the browser's help instead of the game's); Ctrl+R and the like stay the browser's.
    const bool letter = vk >= 'A' && vk <= 'Z';
    if (letter) return !(ctrlOrMeta || alt);
    return (vk >= VK_LEFT && vk <= VK_DOWN) || (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) || vk == VK_SPACE ||
           vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_F1;
}

// The game's canvas gained or lost the player.
EMSCRIPTEN_KEEPALIVE void plomek_web_active(int active)
{
    using namespace plat::backend;
    if (!active) {
        g_input.keys.PlayerLeft();
        g_input.taps.Forget();
        g_input.padPressed.fill(0);
        g_input.padHeldOn.fill(0);
    }
    Push(active ? Event::Activate : Event::Deactivate);
}

// The canvas's size on a page of `areaW` x `areaH` device pixels, as width << 16 | height.
EMSCRIPTEN_KEEPALIVE int plomek_web_fit(int areaW, int areaH, int width, int height, int wholeFrom)
{
    const plat::Fit fit = plat::FitPicture(width, height, std::min(areaW, 0x7FFF), std::min(areaH, 0x7FFF), wholeFrom);
    return fit.width << 16 | fit.height;
}

// One of the page's buttons was pressed or let go; its key's code is in plomek_web_code().
EMSCRIPTEN_KEEPALIVE void plomek_web_button(int down)
{
    using namespace plat::backend;
    g_input.code.back() = 0;
    const int vk = plat::keys::FromCode(g_input.code.data());
    // A tap is held on until the game has acted on it (core/input/taps.h).
    if (down ? g_input.taps.Press(vk) : g_input.taps.Release(vk, kPageButtons)) g_input.keys.Button(vk, down != 0);
}

}  // extern "C"
