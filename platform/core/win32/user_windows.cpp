// Window classes and windows, and the application's activation.
#include "core/win32/user_state.h"

#include "core/codecs/codepage.h"
#include "core/launch/options.h"
#include "core/win32/kernel.h"
#include "core/graphics/ddraw_state.h"
#include "core/testing/testing.h"
#include "core/win32/user.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

namespace plat::user {

std::vector<WindowClass> g_classes;
HWND g_main = nullptr;
HWND g_focus = nullptr;
bool g_appActive = false;

namespace {

constexpr ATOM   kFirstAtom = 0xC000;  // where Windows numbers registered classes
constexpr size_t kMaxWindows = 64;

// Handles stand for no memory: a slot number and that slot's generation, so that a stale or made-up
// handle is told apart from a live one.
std::array<Window, kMaxWindows> g_windows;

// The last class whose registration was refused, and why: a window of it cannot be made later.
struct RefusedClass {
    std::string name, why;
};
RefusedClass g_refusedClass;

HWND ToHandle(size_t slot)
{
    const uintptr_t v = (uintptr_t{g_windows[slot].generation} << 16) | (slot + 1);
    return reinterpret_cast<HWND>(v);
}

bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

// Class names may also be given as the atom RegisterClassA returned.
const WindowClass* FindClass(LPCSTR name, size_t* index)
{
    for (size_t i = 0; i < g_classes.size(); ++i) {
        const bool match = IS_INTRESOURCE(name)
                               ? reinterpret_cast<ULONG_PTR>(name) == kFirstAtom + i
                               : SameName(g_classes[i].name, name);
        if (match) {
            if (index) *index = i;
            return &g_classes[i];
        }
    }
    return nullptr;
}

// The display is gone and the program ends as this returns: the game window is told the session
// ends, as Windows tells it, so it writes what it keeps.
void EndSession()
{
    if (Find(g_main)) SendMessageA(g_main, WM_ENDSESSION, TRUE, 0);
    std::fflush(stderr);
}

}  // namespace

Window* Find(HWND h)
{
    const uintptr_t v = reinterpret_cast<uintptr_t>(h);
    const uintptr_t slot = (v & 0xFFFF) - 1;
    if (v == 0 || (uint64_t{v} >> 32) != 0 || slot >= kMaxWindows) return nullptr;
    Window& w = g_windows[slot];
    if (!w.used || w.generation != ((v >> 16) & 0xFFFF)) return nullptr;
    return &w;
}

// Activation is sent while a window is being shown, as Windows does, and queued when it comes later.
void SetAppActive(bool active, bool send)
{
    if (g_appActive == active) return;
    g_appActive = active;
    ddraw::OnAppActivate(active);
    const HWND h = g_main;
    if (!Find(h)) return;
    if (send) SendMessageA(h, WM_ACTIVATEAPP, active ? 1 : 0, 0);
    else Post(h, WM_ACTIVATEAPP, active ? 1 : 0, 0);
    if (active && Find(h)) SendSetCursor(h);
}

}  // namespace plat::user

namespace plat {

using namespace user;

void ResetWindowState()
{
    for (auto& w : g_windows) w = Window{};
    g_classes.clear();
    ResetQueue();
    ResetKeyboard();
    g_main = g_focus = nullptr;
    g_appActive = false;
    ResetCursor();
    ResetMessageBoxes();
    g_refusedClass = {};
}

bool IsLiveWindow(HWND hWnd)
{
    return Find(hWnd) != nullptr;
}

}  // namespace plat

using namespace plat;
using namespace plat::user;

ATOM WINAPI RegisterClassA(const WNDCLASSA* lpWndClass)
{
    if (!lpWndClass || !lpWndClass->lpfnWndProc || !lpWndClass->lpszClassName) return 0;
    if (IS_INTRESOURCE(lpWndClass->lpszClassName)) return 0;
    if (auto f = InjectedFault("RegisterClassA", lpWndClass->lpszClassName)) {
        if (*f == 0) g_refusedClass = {lpWndClass->lpszClassName, "the window system refused it"};
        return static_cast<ATOM>(*f);
    }
    if (FindClass(lpWndClass->lpszClassName, nullptr)) return 0;
    if (g_classes.size() >= 0x3FFF) {
        g_refusedClass = {lpWndClass->lpszClassName, "there are too many window classes"};
        return 0;
    }

    WindowClass c;
    c.wc = *lpWndClass;
    c.name = lpWndClass->lpszClassName;
    if (lpWndClass->lpszMenuName && !IS_INTRESOURCE(lpWndClass->lpszMenuName)) c.menuName = lpWndClass->lpszMenuName;
    g_classes.push_back(std::move(c));
    // The copies' strings, not the caller's, which may be gone by the time the class is used; moving
    // the classes moves their strings, so every copy is pointed again.
    for (auto& k : g_classes) {
        k.wc.lpszClassName = k.name.c_str();
        if (!k.menuName.empty()) k.wc.lpszMenuName = k.menuName.c_str();
    }
    return static_cast<ATOM>(kFirstAtom + g_classes.size() - 1);
}

int WINAPI GetSystemMetrics(int nIndex)
{
    int width = 0, height = 0;
    switch (nIndex) {
    case SM_CXSCREEN: backend::ScreenSize(LaunchDesktop(), width, height); return width;
    case SM_CYSCREEN: backend::ScreenSize(LaunchDesktop(), width, height); return height;
    default: return 0;
    }
}

HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X, int Y,
                            int nWidth, int nHeight, HWND, HMENU, HINSTANCE, LPVOID)
{
    if (!lpClassName) return nullptr;
    const std::string_view subject = IS_INTRESOURCE(lpClassName) ? std::string_view{} : lpClassName;
    // The game says nothing when it gets no window; the layer knows why, and says it.
    if (auto f = InjectedFault("CreateWindowExA", subject)) {
        if (*f == 0) TellWhyNot("the window cannot be made: the window system refused it");
        return reinterpret_cast<HWND>(static_cast<uintptr_t>(*f));
    }
    size_t cls = 0;
    const WindowClass* c = FindClass(lpClassName, &cls);
    if (!c) {
        const std::string name(subject);
        if (!name.empty() && SameName(g_refusedClass.name, name))
            TellWhyNot("the window cannot be made: its class \"" + name + "\" could not be registered (" +
                       g_refusedClass.why + ")");
        else
            TellWhyNot("the window cannot be made: its class \"" + name + "\" was never registered");
        return nullptr;
    }

    size_t slot = 0;
    while (slot < kMaxWindows && g_windows[slot].used) ++slot;
    if (slot == kMaxWindows) {
        TellWhyNot("the window cannot be made: too many windows are open");
        return nullptr;
    }

    Window& w = g_windows[slot];
    uint16_t generation = static_cast<uint16_t>(w.generation + 1);
    if (generation == 0) generation = 1;
    w = Window{};
    w.used = true;
    w.generation = generation;
    w.cls = cls;
    w.proc = c->wc.lpfnWndProc;
    w.style = dwStyle;
    w.exStyle = dwExStyle;
    w.title = AnsiToUtf8(lpWindowName ? lpWindowName : "");
    w.x = X;
    w.y = Y;
    w.width = nWidth;
    w.height = nHeight;
    NoteWindowCreated({c->name, lpWindowName ? lpWindowName : "", dwStyle, dwExStyle, X, Y, nWidth, nHeight});

    const HWND h = ToHandle(slot);
    if (dwStyle & WS_VISIBLE) ShowWindow(h, SW_SHOW);
    return Find(h) ? h : nullptr;
}

BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow)
{
    Window* w = Find(hWnd);
    if (!w) return FALSE;
    const BOOL wasVisible = w->visible ? TRUE : FALSE;
    if (nCmdShow == SW_HIDE) {
        w->visible = false;
        return wasVisible;
    }
    if (wasVisible) return TRUE;

    if (!Find(g_main)) {
        std::string whyNot;
        backend::Launch launch = LaunchForWindow();
        launch.endSession = EndSession;
        if (!backend::OpenWindow(w->title, launch, whyNot)) {
            TellWhyNot("the window cannot be opened: " + whyNot);
            return FALSE;
        }
        g_main = hWnd;
        if (g_classes[w->cls].wc.hIcon == &g_appIcon && g_appIconImage)
            backend::SetWindowIcon(g_appIconImage->argb, g_appIconImage->width, g_appIconImage->height);
    }
    w->visible = true;
    // The backend reports the activation that showing brought; it reaches the window before we return.
    Pump(true);
    return FALSE;
}

BOOL WINAPI UpdateWindow(HWND hWnd)
{
    return Find(hWnd) ? TRUE : FALSE;
}

HWND WINAPI SetFocus(HWND hWnd)
{
    if (hWnd && !Find(hWnd)) return nullptr;
    const HWND previous = Find(g_focus) ? g_focus : nullptr;
    if (previous == hWnd) return previous;
    g_focus = hWnd;
    if (previous) SendMessageA(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hWnd), 0);
    if (hWnd && Find(hWnd)) SendMessageA(hWnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    return previous;
}

BOOL WINAPI DestroyWindow(HWND hWnd)
{
    Window* w = Find(hWnd);
    if (!w || w->destroying) return FALSE;
    w->destroying = true;
    w->visible = false;
    SendMessageA(hWnd, WM_DESTROY, 0, 0);

    DropMessagesFor(hWnd);
    if (g_focus == hWnd) g_focus = nullptr;
    if (g_main == hWnd) {
        backend::CloseWindow();
        g_main = nullptr;
        // Whatever window comes next starts from an inactive application again.
        g_appActive = false;
    }
    const uint16_t generation = w->generation;
    *w = Window{};
    w->generation = generation;
    return TRUE;
}

LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    Window* w = Find(hWnd);
    if (!w) return 0;
    return w->proc(hWnd, Msg, wParam, lParam);
}

namespace {

BOOL SetTitle(HWND hWnd, Window& w, std::string utf8)
{
    w.title = std::move(utf8);
    if (hWnd == g_main) backend::SetWindowTitle(w.title);
    return TRUE;
}

}  // namespace

LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    Window* w = Find(hWnd);
    if (!w) return 0;
    switch (Msg) {
    case WM_SETTEXT:
        return SetTitle(hWnd, *w, AnsiToUtf8(lParam ? reinterpret_cast<LPCSTR>(lParam) : ""));
    case WM_CLOSE:
        DestroyWindow(hWnd);
        return 0;
    case WM_SYSKEYDOWN:
        // Alt+F4 asks the window to close.
        if (wParam == kKeyF4 && (lParam & kAltHeld)) SendMessageA(hWnd, WM_CLOSE, 0, 0);
        return 0;
    case WM_SETCURSOR:
        // Over the client area a window shows its class's cursor unless its procedure chose otherwise.
        if ((lParam & 0xFFFF) == kHitClient) SetCursor(g_classes[w->cls].wc.hCursor);
        return FALSE;
    default:
        return 0;
    }
}

// The one message whose text differs between the two: a title in UTF-16. The rest are DefWindowProcA's.
LRESULT WINAPI DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    Window* w = Find(hWnd);
    if (!w) return 0;
    if (Msg == WM_SETTEXT) return SetTitle(hWnd, *w, Utf16ToUtf8(lParam ? reinterpret_cast<LPCWSTR>(lParam) : L""));
    return DefWindowProcA(hWnd, Msg, wParam, lParam);
}
