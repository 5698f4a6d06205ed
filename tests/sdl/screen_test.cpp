// What the player sees, on a virtual X screen of each shape: the game runs in this process on the
// SDL backend, and after start, resizes, Alt+Enter both ways and an exposure the whole screen must be,
// pixel for pixel, the frame the core presented, placed and scaled by the README's rule (black
// around it, the largest whole scale that fits). Keys held through real X key events then change only
// a band of rows, and the screen is checked after each such frame.
#include <gtest/gtest.h>

#include "app/winmain.h"
#include "core/backend.h"
#include "display/display.h"
#include "game/game.h"
#include "game/keyboard.h"
#include "render/frame.h"
#include "support/process.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>  // last: its macros (None, Bool) would clash with the names above
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kW = plat::backend::kPictureWidth;
constexpr int kH = plat::backend::kPictureHeight;

struct Size {
    int w, h;
};

// Screen shapes, each with two window sizes whose axes give different scales (one wide, one tall).
struct Shape {
    const char* name;
    Size screen;
    Size wide, tall;
};
const Shape kShapes[] = {
    {"4x3", {1024, 768}, {1024, 400}, {600, 768}},
    {"5x4", {1280, 1024}, {1280, 500}, {700, 1024}},
    {"16x9", {1920, 1080}, {1920, 500}, {700, 1080}},
    {"16x10", {1680, 1050}, {1680, 500}, {1000, 1050}},
    {"small", {600, 400}, {600, 200}, {300, 400}},
    {"large", {3840, 2160}, {3840, 1000}, {1300, 2160}},
};

struct Case {
    const char* renderer;
    Shape shape;
    bool fullScreen;  // at start
};

std::string Name(const Case& c)
{
    return std::string(c.renderer) + "_" + c.shape.name + (c.fullScreen ? "_full" : "_window");
}
std::string Name(const ::testing::TestParamInfo<Case>& info) { return Name(info.param); }
void PrintTo(const Case& c, std::ostream* os) { *os << Name(c); }

std::vector<Case> AllCases()
{
    std::vector<Case> cases;
    for (const char* renderer : {"surface", "gpu"})
        for (const Shape& shape : kShapes)
            for (bool full : {false, true}) cases.push_back({renderer, shape, full});
    return cases;
}

// Real key events through the X server's test extension, to the window that has the focus.
void Xdotool(const std::string& args)
{
    const std::string command = "xdotool " + args + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

// The frame as the core last presented it: 8-bit pixels and the palette that colours them.
struct Shown {
    std::vector<uint8_t> pixels;
    std::array<uint32_t, 256> colours{};
};

Shown Presented()
{
    Shown f;
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    if (!g_pDDSFront || g_pDDSFront->Lock(NULL, &desc, DDLOCK_WAIT, NULL) != DD_OK) return f;
    const auto* bits = static_cast<const uint8_t*>(desc.lpSurface);
    f.pixels.resize(size_t{kW} * kH);
    for (int y = 0; y < kH; ++y) std::copy_n(bits + y * desc.lPitch, kW, f.pixels.begin() + y * kW);
    g_pDDSFront->Unlock(NULL);
    PALETTEENTRY entries[256] = {};
    if (g_pDDPalette) g_pDDPalette->GetEntries(0, 0, 256, entries);
    for (size_t i = 0; i < 256; ++i)
        f.colours[i] = uint32_t{entries[i].peRed} << 16 | uint32_t{entries[i].peGreen} << 8 | entries[i].peBlue;
    return f;
}

struct Box {
    int x = 0, y = 0, w = 0, h = 0;
};

// Where the picture goes in a window of w x h, by the README's rule: the largest whole scale that
// fits, in the middle, black around it. A window smaller than the picture shows all of it, shrunk in
// its own shape.
struct Placement {
    Box box;    // in the window
    int scale;  // 0 when shrunk
};

Placement Place(int w, int h)
{
    const int scale = std::min(w / kW, h / kH);
    Placement p{{}, scale};
    if (scale >= 1) {
        p.box.w = kW * scale;
        p.box.h = kH * scale;
    } else if (w * kH <= h * kW) {
        // The side that runs out first takes the window's whole length, the other its share of it.
        p.box.w = w;
        p.box.h = w * kH / kW;
    } else {
        p.box.w = h * kW / kH;
        p.box.h = h;
    }
    p.box.x = (w - p.box.w) / 2;
    p.box.y = (h - p.box.h) / 2;
    return p;
}

class Screen : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        for (const char* tool : {"Xvfb", "xdotool"})
            if (!support::Have(tool)) GTEST_SKIP() << "needs " << tool;
        const Case& c = GetParam();
        // -br: a black root, as around the picture.
        xvfb_.emplace(c.shape.screen.w, c.shape.screen.h, std::vector<std::string>{"-br"});
        ASSERT_TRUE(xvfb_->Started()) << xvfb_->WhyNot();
        const std::string display = xvfb_->Display();
        setenv("DISPLAY", display.c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
        setenv("PLOMEK_RENDERER", c.renderer, 1);
        setenv("PLOMEK_WINDOWED", c.fullScreen ? "0" : "1", 1);
        unsetenv("PLOMEK_NO_VSYNC");  // paced as players have it: a frame each 1/60 s, no processor spent between
        dpy_ = XOpenDisplay(display.c_str());
        ASSERT_NE(dpy_, nullptr);
        ASSERT_EQ(chdir(PLOMEK_DATA_DIR), 0);
        ASSERT_EQ(InitWindowAndDisplay(GetModuleHandleA(NULL), SW_SHOWDEFAULT), DD_OK);
        InitGame();
        // Held keys then move the piece every frame: a changed band each 1/60 s, not each 70 ms.
        g_nMoveDelay = 1;
        for (Uint32 id = 1; id < 64 && !window_; ++id) window_ = SDL_GetWindowFromID(id);
        ASSERT_NE(window_, nullptr);
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        ASSERT_TRUE(SDL_GetWindowWMInfo(window_, &info)) << SDL_GetError();
        xwindow_ = info.info.x11.window;
        Xdotool("windowfocus --sync " + std::to_string(xwindow_));
        Step();
    }

    void TearDown() override
    {
        // The game lets go of the display before the display goes.
        if (window_) plat::backend::Shutdown();
        if (attached_) XShmDetach(dpy_, &shm_);
        if (grab_) {
            if (shm_.shmaddr && shm_.shmaddr != reinterpret_cast<char*>(-1)) shmdt(shm_.shmaddr);
            grab_->data = nullptr;
            XDestroyImage(grab_);
        }
        if (dpy_) XCloseDisplay(dpy_);
        xvfb_.reset();
    }

    // What the main loop does between frames: every waiting message handled.
    void Pump()
    {
        MSG msg;
        while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }

    // One turn of the main loop: messages, then a frame while active.
    void Step()
    {
        Pump();
        if (g_bActive) {
            PollKeyboard();
            FrameStep();
        }
    }

    Box WindowOnScreen()
    {
        XWindowAttributes a{};
        Box b;
        if (!XGetWindowAttributes(dpy_, xwindow_, &a)) return b;
        Window child;
        XTranslateCoordinates(dpy_, xwindow_, DefaultRootWindow(dpy_), 0, 0, &b.x, &b.y, &child);
        b.w = a.width;
        b.h = a.height;
        return b;
    }

    struct Mismatch {
        int x, y;
        uint32_t got, want;
    };

    // Compares the whole screen just grabbed with the frame by the rule: black everywhere but the
    // picture. With `nearby` (the GPU path, where the picture is shrunk by a scale that is not whole),
    // the rasteriser samples each screen pixel at its centre, not its corner: the colour may come from
    // any source pixel the screen pixel covers or touches (as many as 640 / shown width, rounded up,
    // either way), and the picture's edge may fall one pixel either way. At whole scales, and always
    // on the surface path, nothing but the exact pixel passes.
    size_t Compare(const Shown& frame, const Box& win, bool nearby, std::vector<Mismatch>& first)
    {
        const Size s = GetParam().shape.screen;
        const Placement p = Place(win.w, win.h);
        const int left = win.x + p.box.x, top = win.y + p.box.y;
        auto source = [&](int offset, int size, int full) { return p.scale ? offset / p.scale : offset * full / size; };
        // The source column of each screen column, -1 outside the picture: worked out once, not per pixel.
        columns_.assign(size_t(s.w), -1);
        for (int x = std::max(left, 0); x < std::min(left + p.box.w, s.w); ++x) columns_[size_t(x)] = source(x - left, p.box.w, kW);
        size_t wrong = 0;
        for (int y = 0; y < s.h; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(grab_->data + size_t(y) * grab_->bytes_per_line);
            const int py = y - top;
            const bool inY = py >= 0 && py < p.box.h;
            const uint8_t* in = inY ? frame.pixels.data() + size_t(source(py, p.box.h, kH)) * kW : nullptr;
            for (int x = 0; x < s.w; ++x) {
                const uint32_t got = row[x] & 0xFFFFFF;
                const int fx = columns_[size_t(x)];
                const uint32_t want = in && fx >= 0 ? frame.colours[in[fx]] : 0;
                if (got == want) continue;
                const int px = x - left;
                if (nearby && !p.scale) {
                    bool near = false;
                    const bool edge = px <= 0 || py <= 0 || px >= p.box.w - 1 || py >= p.box.h - 1;
                    if (got == 0 && edge) near = true;
                    const int cx = std::clamp(px, 0, p.box.w - 1), cy = std::clamp(py, 0, p.box.h - 1);
                    const bool close = px >= -1 && py >= -1 && px <= p.box.w && py <= p.box.h;
                    const int nx = source(cx, p.box.w, kW), ny = source(cy, p.box.h, kH);
                    const int rx = (kW + p.box.w - 1) / p.box.w, ry = (kH + p.box.h - 1) / p.box.h;
                    for (int dy = -ry; dy <= ry && close && !near; ++dy)
                        for (int dx = -rx; dx <= rx && !near; ++dx) {
                            const int sx = std::clamp(nx + dx, 0, kW - 1), sy = std::clamp(ny + dy, 0, kH - 1);
                            near = got == frame.colours[frame.pixels[size_t(sy) * kW + sx]];
                        }
                    if (near) continue;
                }
                if (first.size() < 6) first.push_back({x, y, got, want});
                ++wrong;
            }
        }
        return wrong;
    }

    // The root window through shared memory: a whole large screen in a few milliseconds.
    bool Grab()
    {
        if (!grab_) {
            const Size s = GetParam().shape.screen;
            const int screen = DefaultScreen(dpy_);
            grab_ = XShmCreateImage(dpy_, DefaultVisual(dpy_, screen), static_cast<unsigned>(DefaultDepth(dpy_, screen)),
                                    ZPixmap, nullptr, &shm_, static_cast<unsigned>(s.w), static_cast<unsigned>(s.h));
            if (!grab_ || grab_->bits_per_pixel != 32 || grab_->red_mask != 0xFF0000 || grab_->blue_mask != 0xFF) return false;
            shm_.shmid = shmget(IPC_PRIVATE, size_t(grab_->bytes_per_line) * grab_->height, IPC_CREAT | 0600);
            if (shm_.shmid < 0) return false;
            shm_.shmaddr = grab_->data = static_cast<char*>(shmat(shm_.shmid, nullptr, 0));
            shmctl(shm_.shmid, IPC_RMID, nullptr);  // gone once both sides let go
            shm_.readOnly = False;
            if (shm_.shmaddr == reinterpret_cast<char*>(-1) || !XShmAttach(dpy_, &shm_)) return false;
            attached_ = true;
        }
        return XShmGetImage(dpy_, DefaultRootWindow(dpy_), grab_, 0, 0, AllPlanes);
    }

    // Pumps messages, never a new frame, until the screen is what it should be: the event that
    // matters is the picture shown, and 4 s is far more than any redraw takes, even on a busy machine.
    ::testing::AssertionResult ShowsTheFrame(const std::string& when) { return Shows(Presented(), when); }

    ::testing::AssertionResult Shows(const Shown& frame, const std::string& when)
    {
        if (frame.pixels.empty()) return ::testing::AssertionFailure() << when << ": no frame to compare with";
        const bool nearby = std::string(GetParam().renderer) == "gpu";
        const auto deadline = Clock::now() + std::chrono::seconds(4);
        std::vector<Mismatch> first;
        size_t wrong = 0;
        Box win;
        for (;;) {
            Pump();
            XSync(dpy_, False);
            win = WindowOnScreen();
            first.clear();
            if (!Grab()) return ::testing::AssertionFailure() << when << ": the screen cannot be read";
            wrong = Compare(frame, win, nearby, first);
            if (wrong == 0) break;
            if (Clock::now() > deadline) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // However the window was sized, the whole picture is on the screen: on one smaller than the
        // picture, shrunk to fit.
        const Size s = GetParam().shape.screen;
        const Placement p = Place(win.w, win.h);
        const int left = win.x + p.box.x, top = win.y + p.box.y;
        const bool whole = left >= 0 && top >= 0 && left + p.box.w <= s.w && top + p.box.h <= s.h;
        if (wrong == 0 && whole) return ::testing::AssertionSuccess();
        auto out = ::testing::AssertionFailure();
        out << when << ": window " << win.w << "x" << win.h << " at " << win.x << "," << win.y;
        if (!whole) out << ", the picture " << p.box.w << "x" << p.box.h << " at " << left << "," << top << " is not all on the screen";
        for (const Mismatch& m : first)
            out << "\n  (" << m.x << ", " << m.y << ") shows " << std::hex << m.got << ", should be " << m.want << std::dec;
        return out << "\n  " << wrong << " pixels wrong";
    }

    // Frames with Right and Up held: the piece moves right and rises, so each frame changes a band of
    // rows only; after every frame that changed, the whole screen is checked.
    void HoldKeysAndCheckEachFrame(const std::string& when, int frames)
    {
        Xdotool("keydown Right keydown Up");
        int changed = 0;
        std::vector<uint8_t> before = Presented().pixels;
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (changed < frames && Clock::now() < deadline) {
            Step();
            std::vector<uint8_t> now = Presented().pixels;
            if (now == before) continue;
            before = std::move(now);
            ++changed;
            EXPECT_TRUE(ShowsTheFrame(when + ", changed frame " + std::to_string(changed)));
        }
        Xdotool("keyup Right keyup Up");
        EXPECT_EQ(changed, frames) << when << ": frames that changed anything";
    }

    void ResizeTo(Size size)
    {
        XMoveResizeWindow(dpy_, xwindow_, 0, 0, static_cast<unsigned>(size.w), static_cast<unsigned>(size.h));
        XSync(dpy_, False);
    }

    // Another window over the game's, then gone: the part it covered must be drawn again.
    void UncoverPartOfTheWindow()
    {
        const Box win = WindowOnScreen();
        XSetWindowAttributes a{};
        a.override_redirect = True;
        a.background_pixel = WhitePixel(dpy_, DefaultScreen(dpy_));
        const Window cover = XCreateWindow(dpy_, DefaultRootWindow(dpy_), win.x + win.w / 4, win.y + win.h / 4,
                                           static_cast<unsigned>(std::max(win.w / 2, 1)),
                                           static_cast<unsigned>(std::max(win.h / 2, 1)), 0, CopyFromParent,
                                           InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
        XMapRaised(dpy_, cover);
        XSync(dpy_, False);
        XDestroyWindow(dpy_, cover);
        XSync(dpy_, False);
    }

    void AltEnter()
    {
        Xdotool("windowfocus --sync " + std::to_string(xwindow_));
        Xdotool("key alt+Return");
        // Until the window has its new size: full screen covers the screen, a window does not.
        const Size s = GetParam().shape.screen;
        const bool wasFull = lastFull_;
        lastFull_ = !lastFull_;
        for (int i = 0; i < 800; ++i) {
            Pump();
            const Box b = WindowOnScreen();
            const bool full = b.x == 0 && b.y == 0 && b.w == s.w && b.h == s.h;
            if (full != wasFull || b.w == 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    std::optional<support::Xvfb> xvfb_;
    Display* dpy_ = nullptr;
    SDL_Window* window_ = nullptr;
    ::Window xwindow_ = 0;
    bool lastFull_ = false;
    XImage* grab_ = nullptr;
    XShmSegmentInfo shm_{};
    std::vector<int> columns_;
    bool attached_ = false;
};

TEST_P(Screen, TheWholeScreenIsThePresentedFrameScaledByTheRule)
{
    const Case& c = GetParam();
    lastFull_ = c.fullScreen;
    // A window the size of the screen is what full screen is without a window manager; a window
    // smaller than the screen is the windowed game, which may still cover it on a small screen.
    ASSERT_TRUE(ShowsTheFrame("after start"));
    HoldKeysAndCheckEachFrame("after start", 5);
    if (!c.fullScreen) {
        ResizeTo(c.shape.wide);
        EXPECT_TRUE(ShowsTheFrame("resized wide"));
        HoldKeysAndCheckEachFrame("resized wide", 2);
        ResizeTo(c.shape.tall);
        EXPECT_TRUE(ShowsTheFrame("resized tall"));
        HoldKeysAndCheckEachFrame("resized tall", 2);
    }
    AltEnter();
    EXPECT_TRUE(ShowsTheFrame(c.fullScreen ? "after Alt+Enter to a window" : "after Alt+Enter to full screen"));
    HoldKeysAndCheckEachFrame("after the first Alt+Enter", 2);
    AltEnter();
    EXPECT_TRUE(ShowsTheFrame(c.fullScreen ? "after Alt+Enter back to full screen" : "after Alt+Enter back to a window"));
    UncoverPartOfTheWindow();
    EXPECT_TRUE(ShowsTheFrame("after an exposure"));
    // The layer's own memory of the frame on screen changes (here through a lock) with no flip: a
    // resize, drawn without the game, still draws the frame that was shown.
    const Shown shown = Presented();
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    ASSERT_EQ(g_pDDSFront->Lock(NULL, &desc, DDLOCK_WAIT, NULL), DD_OK);
    for (int y = 0; y < kH; ++y) std::fill_n(static_cast<uint8_t*>(desc.lpSurface) + y * desc.lPitch, kW, uint8_t(y));
    g_pDDSFront->Unlock(NULL);
    if (c.fullScreen) AltEnter();
    else ResizeTo(c.shape.wide);
    EXPECT_TRUE(Shows(shown, "after a resize, the front written since it was shown"));
}

INSTANTIATE_TEST_SUITE_P(Shapes, Screen, ::testing::ValuesIn(AllCases()), [](const auto& info) { return Name(info); });

// Every key the game and the layer act on, pressed and let go as real X key events: the game sees
// the virtual key the one key table gives, held while the key is down.
class SdlKeys : public Screen {
protected:
    bool Held(int vk)
    {
        Pump();
        BYTE keys[256] = {};
        GetKeyboardState(keys);
        return (keys[vk] & 0x80) != 0;
    }

    // Reads until the key is as wanted, for up to 4 s.
    bool Becomes(int vk, bool down)
    {
        for (const auto deadline = Clock::now() + std::chrono::seconds(4); Clock::now() < deadline;) {
            // A read shows a tap since the last one as held: read twice so that only the state counts.
            if (Held(vk) == down && Held(vk) == down) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
};

TEST_P(SdlKeys, EachKeyReachesTheGameAsItsVirtualKey)
{
    struct Key {
        const char* keysym;  // as xdotool names it
        int vk;
    };
    const Key keys[] = {
        {"Left", VK_LEFT},     {"Right", VK_RIGHT},     {"Up", VK_UP},         {"Down", VK_DOWN},
        {"KP_4", VK_NUMPAD4},  {"KP_6", VK_NUMPAD6},    {"KP_8", VK_NUMPAD8},  {"space", VK_SPACE},
        {"a", 'A'},            {"j", 'J'},              {"k", 'K'},            {"r", 'R'},
        {"p", 'P'},            {"m", 'M'},              {"Pause", VK_PAUSE},   {"Escape", VK_ESCAPE},
        {"Return", VK_RETURN}, {"KP_Enter", VK_RETURN}, {"Alt_L", VK_MENU},    {"Alt_R", VK_MENU},
    };
    for (const Key& k : keys) {
        SCOPED_TRACE(k.keysym);
        Xdotool(std::string("keydown ") + k.keysym);
        EXPECT_TRUE(Becomes(k.vk, true)) << "not held while down";
        Xdotool(std::string("keyup ") + k.keysym);
        EXPECT_TRUE(Becomes(k.vk, false)) << "still held once let go";
    }
    // Alt+Enter is the window's: once the window has gone full screen, the game has seen the Alt
    // (a tap reads as held once) but never the Enter.
    Held(VK_RETURN);
    AltEnter();
    BYTE state[256] = {};
    GetKeyboardState(state);
    EXPECT_TRUE(state[VK_MENU] & 0x80);
    EXPECT_FALSE(state[VK_RETURN] & 0x80);
    EXPECT_EQ(WindowOnScreen().w, GetParam().shape.screen.w) << "full screen";
}

INSTANTIATE_TEST_SUITE_P(OnTheSurfacePath, SdlKeys, ::testing::Values(Case{"surface", kShapes[0], false}),
                         [](const auto& info) { return Name(info); });

}  // namespace
