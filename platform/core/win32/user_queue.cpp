// The one message queue, and the backend's events turned into messages.
#include "core/win32/user_state.h"

#include "core/graphics/ddraw_state.h"
#include "core/launch/options.h"

namespace plat::user {
namespace {

// Collects posted messages and translated backend events in one ring and hands them to the game's
// message loop. Peeking pumps the backend before it searches, getting repeats that peek with a
// wait between tries, and dispatching calls the window's procedure directly. g_head and g_count
// mark the occupied stretch of the ring; the quit request is kept outside it.
constexpr size_t kQueueSize = 4096;

std::array<MSG, kQueueSize> g_queue{};  // ring; a fixed size keeps posting free of allocation
size_t g_head = 0;
size_t g_count = 0;
bool   g_quit = false;
int    g_quitCode = 0;

// Counts from the oldest message: with g_head at 4095, i = 1 wraps to slot 0. Post passes g_count
// to get the first free slot.
MSG& QueueAt(size_t i)
{
    return g_queue[(g_head + i) % kQueueSize];
}

void RemoveAt(size_t i)
{
    for (size_t j = i; j + 1 < g_count; ++j) QueueAt(j) = QueueAt(j + 1);
    --g_count;
}

bool Matches(const MSG& m, HWND h, UINT lo, UINT hi)
{
    // The handle -1 asks for messages that belong to no window; null takes those of any window and
    // of none.
    if (h == reinterpret_cast<HWND>(-1)) {
        if (m.hwnd != nullptr) return false;
    } else if (h != nullptr && m.hwnd != h) {
        return false;
    }
    return (lo == 0 && hi == 0) || (m.message >= lo && m.message <= hi);
}

void HandleEvent(const backend::Event& e, bool sendActivation)
{
    switch (e.kind) {
    case backend::Event::Activate:   SetAppActive(true, sendActivation); break;
    case backend::Event::Deactivate: SetAppActive(false, sendActivation); break;
    case backend::Event::Close:
        if (Find(g_main)) Post(g_main, WM_CLOSE, 0, 0);
        break;
    case backend::Event::KeyDown: KeyEvent(e.vk, true); break;
    case backend::Event::KeyUp:   KeyEvent(e.vk, false); break;
    case backend::Event::DisplayLost: ddraw::LoseSurfaces(); break;
    case backend::Event::Windowed: RememberWindowed(e.windowed); break;
    }
}

}  // namespace

bool Post(HWND h, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A full ring refuses the new message, since writing at g_count would wrap onto the oldest
    // one.
    if (g_count == kQueueSize) return false;
    MSG& m = QueueAt(g_count);
    m = MSG{h, message, wParam, lParam, backend::Ticks(), POINT{0, 0}};
    ++g_count;
    return true;
}

void DropMessagesFor(HWND h)
{
    // After a removal the next message has slid into place i, so i stays put.
    for (size_t i = 0; i < g_count;) {
        if (QueueAt(i).hwnd == h) RemoveAt(i);
        else ++i;
    }
}

void Pump(bool sendActivation)
{
    backend::Event e;
    while (backend::PollEvent(e)) HandleEvent(e, sendActivation);
}

void ResetQueue()
{
    g_head = g_count = 0;
    g_quit = false;
    g_quitCode = 0;
}

}  // namespace plat::user

using namespace plat;
using namespace plat::user;

BOOL WINAPI PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg)
{
    if (!lpMsg) return FALSE;
    Pump();
    for (size_t i = 0; i < g_count; ++i) {
        if (!Matches(QueueAt(i), hWnd, wMsgFilterMin, wMsgFilterMax)) continue;
        *lpMsg = QueueAt(i);
        if (wRemoveMsg & PM_REMOVE) {
            // The oldest leaves by moving g_head; one further in needs the later ones shifted to
            // close the gap.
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
    // hWnd is not looked at here, so even a peek for one window can learn of the quit.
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
        // Asked again each round: a procedure run while pumping may have destroyed the window, and
        // no message for it would come.
        if (hWnd && hWnd != reinterpret_cast<HWND>(-1) && !Find(hWnd)) return -1;
        if (PeekMessageA(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, PM_REMOVE))
            return lpMsg->message == WM_QUIT ? FALSE : TRUE;
        backend::WaitEvent();
    }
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
        if (g_count > 0 || g_quit) return TRUE;
        backend::WaitEvent();
    }
}

BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    if (hWnd && !Find(hWnd)) return FALSE;
    return Post(hWnd, Msg, wParam, lParam) ? TRUE : FALSE;
}

void WINAPI PostQuitMessage(int nExitCode)
{
    // A flag, not a posted message, so a full ring cannot lose it.
    g_quit = true;
    g_quitCode = nExitCode;
}
