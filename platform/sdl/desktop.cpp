// The video driver, the variables the player set, and whether a window manager runs on the X
// display, asked of Xlib where SDL does not say.
#include "sdl/desktop.h"

#include "core/codecs/printable.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include <sys/stat.h>

#include <poll.h>

#if __has_include(<X11/Xlib.h>)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#define PLOMEK_HAVE_X11 1
#endif

namespace plat::sdl {

bool VideoDriverIs(const char* name)
{
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, name) == 0;
}

bool InvisibleDriver()
{
    return VideoDriverIs("offscreen") || VideoDriverIs("dummy");
}

namespace {

bool IsFolder(const std::string& path)
{
    struct stat st {};
    return !path.empty() && path[0] == '/' && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string VisibleDrivers(const backend::Desktop& desktop)
{
    const std::string& wayland = desktop.waylandDisplay;
    const bool waylandReachable = (!wayland.empty() && wayland[0] == '/') || IsFolder(desktop.runtimeDir);
    std::string list;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const char* name = SDL_GetVideoDriver(i);
        if (!name) continue;
        const std::string_view n = name;
        if (n == "offscreen" || n == "dummy" || n == "evdev") continue;
        if (n == "wayland" && !waylandReachable) continue;
        if (!list.empty()) list += ',';
        list += n;
    }
    return list;
}

std::string NoDisplayWords(const backend::Desktop& desktop)
{
    if (desktop.x11Display.empty() && desktop.waylandDisplay.empty())
        return "there is no display to show it on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    std::string words = "the display cannot be reached (";
    const std::pair<const char*, const std::string&> named[] = {{"DISPLAY", desktop.x11Display},
                                                                {"WAYLAND_DISPLAY", desktop.waylandDisplay}};
    for (const auto& [name, value] : named) {
        if (value.empty()) continue;
        if (words.back() != '(') words += ", ";
        words += name;
        words += '=';
        words += Printable(value);
    }
    return words + ")";
}

bool HasWindowManager()
{
    if (!VideoDriverIs("x11")) return true;  // others manage their windows themselves
#ifdef PLOMEK_HAVE_X11
    // An EWMH window manager names its check window on the root window; the window itself says
    // so too, which tells a running one from one that has gone.
    Display* display = XOpenDisplay(nullptr);
    if (!display) return true;
    bool managed = false;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    auto checkWindow = [&](Window on, Window& found) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const bool ok = XGetWindowProperty(display, on, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                                           &data) == Success &&
                        type == XA_WINDOW && format == 32 && count == 1 && data;
        if (ok) found = static_cast<Window>(reinterpret_cast<unsigned long*>(data)[0]);
        if (data) XFree(data);
        return ok;
    };
    Window wm = None, self = None;
    if (check != None && checkWindow(DefaultRootWindow(display), wm)) {
        // A stale property naming a window that is gone would raise an X error; trap it.
        XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        managed = checkWindow(wm, self) && self == wm;
        XSync(display, False);
        XSetErrorHandler(previous);
    }
    XCloseDisplay(display);
    return managed;
#else
    return true;
#endif
}

void SkipComposeTable()
{
    // Read for this process only, in place of the locale's table and ~/.XCompose alike.
    setenv("XCOMPOSEFILE", "/dev/null", 1);
}

bool DisplayHasInput(SDL_Window* window, int also, bool& alsoReady)
{
    alsoReady = false;
#ifdef PLOMEK_HAVE_X11
    static SDL_Window* known = nullptr;
    static Display* display = nullptr;
    if (window != known) {
        known = window;
        display = nullptr;
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) display = info.info.x11.display;
    }
    if (!display) return true;
    if (XEventsQueued(display, QueuedAlready) > 0) return true;
    // A descriptor of -1 is passed over.
    pollfd fds[] = {{ConnectionNumber(display), POLLIN, 0}, {also, POLLIN, 0}};
    const int ready = poll(fds, 2, 0);
    alsoReady = ready > 0 && fds[1].revents != 0;
    return ready != 0;  // an error too: SDL finds out what it is
#else
    (void)window;
    (void)also;
    return true;
#endif
}

}  // namespace plat::sdl
