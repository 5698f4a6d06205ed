// The window side: classes, windows, one message queue, the keyboard state and the cursor.
// One thread; window procedures are called straight from here, also from inside sending calls.
#include <windows.h>

#include "core/backend.h"
#include "core/codepage.h"
#include "core/ddraw_state.h"
#include "core/resources.h"
#include "core/testing.h"
#include "core/user.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace plat {
namespace {

// Turns backend events into window messages and runs the game's window procedures. Pump drains the
// backend; HandleEvent updates activation and key state and posts messages to a ring, which
// PeekMessageA searches after pumping and DispatchMessageA hands on to the procedure through
// SendMessageA. A class must be registered before a window is created from it, and the first
// window shown becomes g_main, the one the backend displays. A procedure can call back into these
// functions and destroy windows, so a handle is looked up again with Find before it is used after
// such a call.
constexpr UINT   kMouseMove = 0x0200;  // WM_MOUSEMOVE, only named in WM_SETCURSOR's lParam
constexpr LPARAM kHitClient = 1;       // HTCLIENT
constexpr ATOM   kFirstAtom = 0xC000;  // where Windows numbers registered classes
constexpr WPARAM kKeyF4 = 0x73;        // VK_F4
constexpr LPARAM kAltHeld = LPARAM{1} << 29;  // a key message's context bit

// Classes are only ever appended until a reset, so an index into g_classes stays good: Window::cls
// and the atoms both rest on that. The strings live beside `wc` because its name pointers are
// aimed at them.
struct WindowClass {
    WNDCLASSA   wc{};
    std::string name;
    std::string menuName;
};

// One slot of the fixed table. `generation` outlives the window, while the other fields are
// cleared when it is destroyed; `proc` is copied from the class at creation.
struct Window {
    bool        used = false;
    bool        visible = false;
    bool        destroying = false;
    uint16_t    generation = 0;
    size_t      cls = 0;
    WNDPROC     proc = nullptr;
    DWORD       style = 0;
    DWORD       exStyle = 0;
    std::string title;
    int         x = 0, y = 0, width = 0, height = 0;
};

constexpr size_t kMaxWindows = 64;
constexpr size_t kQueueSize = 4096;

// Handles stand for no memory: a slot number and that slot's generation, so that a stale or made-up
// handle is told apart from a live one.
std::array<Window, kMaxWindows> g_windows;
std::vector<WindowClass>        g_classes;

std::array<MSG, kQueueSize> g_queue{};  // ring; a fixed size keeps posting free of allocation
size_t g_head = 0;
size_t g_count = 0;
// Quitting is a flag and not a queued message, so it needs no room in the ring and survives
// DropMessagesFor when a WM_DESTROY handler asks for it.
bool   g_quit = false;
int    g_quitCode = 0;

std::array<BYTE, 256> g_keys{};
// Keys that went down since the last GetKeyboardState: a tap between two reads still reads as held once.
std::array<bool, 256> g_pressedSinceRead{};
HWND  g_main = nullptr;   // the window the backend shows
HWND  g_focus = nullptr;
bool  g_appActive = false;

constexpr int kAppIconId = 101;
HICON__   g_appIcon{};
std::optional<IconImage> g_appIconImage;  // what g_appIcon shows
HICON__   g_arrow{};
HCURSOR   g_cursor = &g_arrow;  // the arrow, as on a fresh desktop

// The low 16 bits hold slot + 1, the next 16 the generation: slot 2 in generation 5 gives 0x50003.
// Adding 1 keeps the low half from being zero.
HWND ToHandle(size_t slot)
{
    const uintptr_t v = (uintptr_t{g_windows[slot].generation} << 16) | (slot + 1);
    return reinterpret_cast<HWND>(v);
}

Window* Find(HWND h)
{
    const uintptr_t v = reinterpret_cast<uintptr_t>(h);
    // A low half of zero wraps round to a huge number here and is refused by the range check
    // below, so it needs no test of its own.
    const uintptr_t slot = (v & 0xFFFF) - 1;
    // Widened to 64 bits first, since shifting a 32-bit uintptr_t by 32 would be undefined.
    if (v == 0 || (uint64_t{v} >> 32) != 0 || slot >= kMaxWindows) return nullptr;
    Window& w = g_windows[slot];
    if (!w.used || w.generation != ((v >> 16) & 0xFFFF)) return nullptr;
    return &w;
}

// Folds only a to z; bytes outside ASCII must be equal, whatever the code page makes of them.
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
    // The pointer returned goes stale when another class is registered, as the vector may move;
    // the index does not. The first class answers to atom 0xC000, the second to 0xC001.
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

// `i` counts from the oldest message, not from the start of the array: with g_head at 4095,
// message 1 lies in element 0.
MSG& QueueAt(size_t i)
{
    return g_queue[(g_head + i) % kQueueSize];
}

bool Post(HWND h, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A full ring refuses the new message and keeps the old ones; PostMessageA passes that on as
    // FALSE, while key and activation messages are then dropped.
    if (g_count == kQueueSize) return false;
    MSG& m = QueueAt(g_count);
    m = MSG{h, message, wParam, lParam, backend::Ticks(), POINT{0, 0}};
    ++g_count;
    return true;
}

void RemoveAt(size_t i)
{
    // Closes the gap by moving each later message one place forward, so the order of the rest is
    // kept.
    for (size_t j = i; j + 1 < g_count; ++j) QueueAt(j) = QueueAt(j + 1);
    --g_count;
}

void DropMessagesFor(HWND h)
{
    for (size_t i = 0; i < g_count;) {
        // `i` stays put after a removal, because the next message has just moved into its place.
        if (QueueAt(i).hwnd == h) RemoveAt(i);
        else ++i;
    }
}

bool Matches(const MSG& m, HWND h, UINT lo, UINT hi)
{
    // A handle of -1 selects only messages posted to no window, and null selects all of them. For
    // the range, 0 and 0 mean no filter; a non-zero low bound with a high bound of 0 matches
    // nothing.
    if (h == reinterpret_cast<HWND>(-1)) {
        if (m.hwnd != nullptr) return false;
    } else if (h != nullptr && m.hwnd != h) {
        return false;
    }
    return (lo == 0 && hi == 0) || (m.message >= lo && m.message <= hi);
}

void SendSetCursor(HWND h)
{
    SendMessageA(h, WM_SETCURSOR, reinterpret_cast<WPARAM>(h), kHitClient | (LPARAM{kMouseMove} << 16));
}

// Activation is sent while a window is being shown, as Windows does, and queued when it comes later.
void SetAppActive(bool active, bool send)
{
    if (g_appActive == active) return;
    // Set before anything is sent, so a procedure that pumps events from inside WM_ACTIVATEAPP
    // finds the new state, and a repeated event ends at the test above.
    g_appActive = active;
    ddraw::OnAppActivate(active);
    const HWND h = g_main;
    if (!Find(h)) return;
    if (send) SendMessageA(h, WM_ACTIVATEAPP, active ? 1 : 0, 0);
    else Post(h, WM_ACTIVATEAPP, active ? 1 : 0, 0);
    // The WM_ACTIVATEAPP handler may have destroyed the window, hence the second look-up.
    if (active && Find(h)) SendSetCursor(h);
}

void KeyEvent(int vk, bool down)
{
    if (vk <= 0 || vk > 255) return;
    BYTE& k = g_keys[static_cast<size_t>(vk)];
    const bool wasDown = (k & 0x80) != 0;
    if (down) {
        // The low bit is the toggle state: it flips on a fresh press only, so auto-repeat of a
        // held key leaves it alone.
        if (!wasDown) k ^= 0x01;
        k |= 0x80;
        // Keys pressed while another program has the focus are not the game's to see.
        if (g_appActive) g_pressedSinceRead[static_cast<size_t>(vk)] = true;
    } else {
        k &= static_cast<BYTE>(~0x80);
    }
    // Repeat count 1; bit 29 while Alt is held; bit 30 the previous state; bit 31 set for a release.
    // With Alt held, or for Alt itself, keys are system keys, as on Windows.
    const bool alt = (g_keys[VK_MENU] & 0x80) != 0 || vk == VK_MENU;
    // F4 going down with Alt held gives 0x20000001; releasing an ordinary key gives 0xC0000001.
    // Alt's own release has already cleared its held bit above, so it is sent as WM_SYSKEYUP
    // without bit 29.
    uint32_t bits = 1;
    if (alt && (g_keys[VK_MENU] & 0x80)) bits |= 1u << 29;
    if (wasDown) bits |= 1u << 30;
    if (!down) bits |= 1u << 31;
    const UINT message = alt ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
    // With no live focus window the keys go to the main window, so a game that never calls
    // SetFocus still gets them.
    const HWND target = Find(g_focus) ? g_focus : g_main;
    if (Find(target)) Post(target, message, static_cast<WPARAM>(vk), static_cast<LPARAM>(bits));
}

void HandleEvent(const backend::Event& e, bool sendActivation)
{
    switch (e.kind) {
    case backend::Event::Activate:   SetAppActive(true, sendActivation); break;
    case backend::Event::Deactivate: SetAppActive(false, sendActivation); break;
    case backend::Event::Close:
        // Posted, not sent, so the window closes from the game's own message loop and its
        // procedure may decide otherwise.
        if (Find(g_main)) Post(g_main, WM_CLOSE, 0, 0);
        break;
    case backend::Event::KeyDown: KeyEvent(e.vk, true); break;
    case backend::Event::KeyUp:   KeyEvent(e.vk, false); break;
    case backend::Event::DisplayLost: ddraw::LoseSurfaces(); break;
    }
}

void Pump(bool sendActivation = false)
{
    // The event is local, so a procedure run by HandleEvent can pump again without disturbing this
    // loop.
    backend::Event e;
    while (backend::PollEvent(e)) HandleEvent(e, sendActivation);
}

}  // namespace

void ResetWindowState()
{
    // Generations start over too, so the first window after a reset gets 0x10001 again: no handle
    // may be carried across a reset. The messages in the ring need no wiping, as a count of zero
    // hides them.
    for (auto& w : g_windows) w = Window{};
    g_classes.clear();
    g_head = g_count = 0;
    g_quit = false;
    g_quitCode = 0;
    g_keys.fill(0);
    g_pressedSinceRead.fill(false);
    g_main = g_focus = nullptr;
    g_appActive = false;
    g_cursor = &g_arrow;
}

bool IsLiveWindow(HWND hWnd)
{
    return Find(hWnd) != nullptr;
}

}  // namespace plat

using namespace plat;

ATOM WINAPI RegisterClassA(const WNDCLASSA* lpWndClass)
{
    if (!lpWndClass || !lpWndClass->lpfnWndProc || !lpWndClass->lpszClassName) return 0;
    // An atom names a class that exists already, so it cannot serve as the name of a new one.
    if (IS_INTRESOURCE(lpWndClass->lpszClassName)) return 0;
    if (auto f = InjectedFault("RegisterClassA", lpWndClass->lpszClassName)) return static_cast<ATOM>(*f);
    if (FindClass(lpWndClass->lpszClassName, nullptr)) return 0;
    // At most 0x3FFF classes, so the last atom is 0xFFFE and fits the 16 bits of an ATOM.
    if (g_classes.size() >= 0x3FFF) return 0;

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

HICON WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName)
{
    // Icons are integer resources of the program's own table; it holds one, decoded once.
    if (!hInstance || hInstance != GetModuleHandleA(nullptr) || !IS_INTRESOURCE(lpIconName)) return nullptr;
    const int id = static_cast<int>(reinterpret_cast<uintptr_t>(lpIconName));
    if (id != kAppIconId) return nullptr;
    // Only success is remembered; a missing or unreadable icon is looked for again at the next
    // call.
    if (!g_appIconImage) {
        const auto bytes = FindProgramResource(id, kIconResource);
        if (!bytes) return nullptr;
        g_appIconImage = DecodeIcon(*bytes);
        if (!g_appIconImage) return nullptr;
    }
    // The address serves purely as a mark: ShowWindow compares a class's hIcon with it to know
    // whether to pass the picture to the backend.
    return &g_appIcon;
}

HCURSOR WINAPI LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName)
{
    if (!hInstance && lpCursorName == IDC_ARROW) return &g_arrow;
    return nullptr;
}

int WINAPI GetSystemMetrics(int nIndex)
{
    int width = 0, height = 0;
    switch (nIndex) {
    case SM_CXSCREEN: backend::ScreenSize(width, height); return width;
    case SM_CYSCREEN: backend::ScreenSize(width, height); return height;
    default: return 0;
    }
}

HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X, int Y,
                            int nWidth, int nHeight, HWND, HMENU, HINSTANCE, LPVOID)
{
    if (!lpClassName) return nullptr;
    const std::string_view subject = IS_INTRESOURCE(lpClassName) ? std::string_view{} : lpClassName;
    if (auto f = InjectedFault("CreateWindowExA", subject)) return reinterpret_cast<HWND>(static_cast<uintptr_t>(*f));
    size_t cls = 0;
    const WindowClass* c = FindClass(lpClassName, &cls);
    if (!c) return nullptr;

    size_t slot = 0;
    while (slot < kMaxWindows && g_windows[slot].used) ++slot;
    if (slot == kMaxWindows) return nullptr;

    Window& w = g_windows[slot];
    // Each reuse of a slot raises its generation, and 65535 is followed by 1. Leaving out 0 means
    // that no value below 0x10000 is ever a live window handle.
    uint16_t generation = static_cast<uint16_t>(w.generation + 1);
    if (generation == 0) generation = 1;
    w = Window{};
    w.used = true;
    w.generation = generation;
    w.cls = cls;
    w.proc = c->wc.lpfnWndProc;
    w.style = dwStyle;
    w.exStyle = dwExStyle;
    w.title = lpWindowName ? lpWindowName : "";
    w.x = X;
    w.y = Y;
    w.width = nWidth;
    w.height = nHeight;
    NoteWindowCreated({c->name, w.title, dwStyle, dwExStyle, X, Y, nWidth, nHeight});

    const HWND h = ToHandle(slot);
    // Showing can run window procedures, and one may destroy this very window; the look-up below
    // then turns the result into null.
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
    // The result is the earlier visibility, not success: a first show returns FALSE whether or not
    // the backend could open its window.
    if (wasVisible) return TRUE;

    // Only when there is no live main window is a backend window opened; a further window merely
    // becomes visible in the table. If opening fails, nothing is changed, so a later ShowWindow
    // tries again.
    if (!Find(g_main)) {
        std::string whyNot;
        if (!backend::OpenWindow(AnsiToUtf8(w->title), whyNot)) {
            std::fprintf(stderr, "plomek: the window cannot be opened: %s\n", whyNot.c_str());
            return FALSE;
        }
        // Must be in place before Pump(true) below, since activation is sent to g_main.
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
    // Changed before either message goes out, so handlers already see the new focus. The
    // WM_KILLFOCUS handler may destroy the window about to receive it, so that one is checked
    // again.
    g_focus = hWnd;
    if (previous) SendMessageA(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hWnd), 0);
    if (hWnd && Find(hWnd)) SendMessageA(hWnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    return previous;
}

BOOL WINAPI DestroyWindow(HWND hWnd)
{
    Window* w = Find(hWnd);
    if (!w || w->destroying) return FALSE;
    // The handle stays live during WM_DESTROY so the handler can still use it; this flag makes a
    // nested DestroyWindow return FALSE instead of starting over.
    w->destroying = true;
    w->visible = false;
    SendMessageA(hWnd, WM_DESTROY, 0, 0);

    // Done after WM_DESTROY, so that messages its handler posts to the dying window go as well.
    DropMessagesFor(hWnd);
    if (g_focus == hWnd) g_focus = nullptr;
    if (g_main == hWnd) {
        backend::CloseWindow();
        g_main = nullptr;
        // Whatever window comes next starts from an inactive application again.
        g_appActive = false;
    }
    // The slot is emptied but keeps its number, so the next window in it gets another handle and
    // the old one fails in Find.
    const uint16_t generation = w->generation;
    *w = Window{};
    w->generation = generation;
    return TRUE;
}

BOOL WINAPI PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg)
{
    if (!lpMsg) return FALSE;
    // Backend events enter the queue before it is searched, so a game that only polls still sees
    // new input.
    Pump();
    for (size_t i = 0; i < g_count; ++i) {
        if (!Matches(QueueAt(i), hWnd, wMsgFilterMin, wMsgFilterMax)) continue;
        *lpMsg = QueueAt(i);
        if (wRemoveMsg & PM_REMOVE) {
            // Taking the oldest message just moves the head; only a filtered pick from further
            // back pays for shifting.
            if (i == 0) {
                g_head = (g_head + 1) % kQueueSize;
                --g_count;
            } else {
                RemoveAt(i);
            }
        }
        return TRUE;
    }
    // The quit request waits behind every posted message.
    const bool quitInRange = (wMsgFilterMin == 0 && wMsgFilterMax == 0) ||
                             (WM_QUIT >= wMsgFilterMin && WM_QUIT <= wMsgFilterMax);
    // The window filter plays no part here, only the message range. Once removed, the request is
    // gone, so WM_QUIT is delivered once for each time it is set.
    if (g_quit && quitInRange) {
        *lpMsg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(g_quitCode), 0, backend::Ticks(), POINT{0, 0}};
        if (wRemoveMsg & PM_REMOVE) g_quit = false;
        return TRUE;
    }
    return FALSE;
}

BOOL WINAPI GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax)
{
    if (!lpMsg) return -1;
    for (;;) {
        // Checked on every round: pumping can send WM_SETCURSOR, whose handler may destroy the
        // window being waited for, and the wait would then have no end. The -1 is non-zero, so a
        // loop that tests only for zero does not stop on it.
        if (hWnd && hWnd != reinterpret_cast<HWND>(-1) && !Find(hWnd)) return -1;
        if (PeekMessageA(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, PM_REMOVE))
            return lpMsg->message == WM_QUIT ? FALSE : TRUE;
        backend::WaitEvent();
    }
}

BOOL WINAPI TranslateMessage(const MSG* lpMsg)
{
    if (!lpMsg) return FALSE;
    // These count as translated but produce no character.
    if (lpMsg->message == WM_KEYUP || lpMsg->message == WM_SYSKEYDOWN || lpMsg->message == WM_SYSKEYUP) return TRUE;
    if (lpMsg->message != WM_KEYDOWN) return FALSE;
    const WPARAM vk = lpMsg->wParam;
    // Shift is read as it is now, not as it was when the key message was queued.
    const bool shift = (g_keys[VK_SHIFT] & 0x80) != 0;
    int ch = 0;
    // Without Shift, 'A' (65) becomes 'a' (97). Caps Lock is not consulted, and a digit with Shift
    // held gives no character.
    if (vk >= 'A' && vk <= 'Z') ch = static_cast<int>(shift ? vk : vk + ('a' - 'A'));
    else if (vk >= '0' && vk <= '9' && !shift) ch = static_cast<int>(vk);
    else if (vk == VK_SPACE || vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_TAB || vk == VK_BACK) ch = static_cast<int>(vk);
    // Joins the end of the queue, behind messages already waiting there.
    if (ch) Post(lpMsg->hwnd, WM_CHAR, static_cast<WPARAM>(ch), lpMsg->lParam);
    return TRUE;
}

LRESULT WINAPI DispatchMessageA(const MSG* lpMsg)
{
    if (!lpMsg || !lpMsg->hwnd) return 0;
    return SendMessageA(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

BOOL WINAPI WaitMessage(void)
{
    for (;;) {
        Pump();
        // Any queued message ends the wait, even one already looked at without being removed.
        if (g_count > 0 || g_quit) return TRUE;
        backend::WaitEvent();
    }
}

BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    // A null window is allowed: the message is queued for no window, and DispatchMessageA ignores
    // it.
    if (hWnd && !Find(hWnd)) return FALSE;
    return Post(hWnd, Msg, wParam, lParam) ? TRUE : FALSE;
}

LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    Window* w = Find(hWnd);
    if (!w) return 0;
    // Runs inside the caller and bypasses the queue. `w` is not touched afterwards, as the slot
    // may have been emptied by then.
    return w->proc(hWnd, Msg, wParam, lParam);
}

LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    Window* w = Find(hWnd);
    if (!w) return 0;
    switch (Msg) {
    case WM_CLOSE:
        DestroyWindow(hWnd);
        return 0;
    // The close goes through the window's own procedure and not straight to DestroyWindow, so a
    // game that handles WM_CLOSE can keep its window.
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

void WINAPI PostQuitMessage(int nExitCode)
{
    g_quit = true;
    g_quitCode = nExitCode;
}

HCURSOR WINAPI SetCursor(HCURSOR hCursor)
{
    const HCURSOR previous = g_cursor;
    g_cursor = hCursor;
    // The backend hears only of a change between some cursor and none: arrow to null hides it
    // once, and null to null says nothing.
    if ((previous != nullptr) != (hCursor != nullptr)) backend::ShowCursor(hCursor != nullptr);
    return previous;
}

BOOL WINAPI GetKeyboardState(PBYTE lpKeyState)
{
    if (!lpKeyState) return FALSE;
    if (auto f = InjectedFault("GetKeyboardState")) return static_cast<BOOL>(*f);
    // The caller's buffer must hold 256 bytes. No events are pumped here, so the answer is as
    // fresh as the last message call.
    std::memcpy(lpKeyState, g_keys.data(), g_keys.size());
    for (size_t vk = 0; vk < g_keys.size(); ++vk) {
        // A key pressed and released since the last read is reported as held this time, then
        // forgotten by the fill below.
        if (g_pressedSinceRead[vk]) lpKeyState[vk] |= 0x80;
    }
    g_pressedSinceRead.fill(false);
    return TRUE;
}

int WINAPI MessageBoxA(HWND, LPCSTR lpText, LPCSTR lpCaption, UINT)
{
    if (auto f = InjectedFault("MessageBoxA")) return static_cast<int>(*f);
    const std::string text = AnsiToUtf8(lpText ? lpText : "");
    const std::string caption = AnsiToUtf8(lpCaption ? lpCaption : "Error");
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    // Flushed before the backend is asked to show anything, so the text is already out while a
    // message box waits or if none appears.
    std::fflush(stderr);
    backend::ShowMessage(text, caption);
    return IDOK;
}
