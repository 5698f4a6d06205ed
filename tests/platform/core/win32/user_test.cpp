// The window side as the game leans on it: what is sent before a call returns, what is queued and
// in which order, and what the backend's events become.
#include <windows.h>

#include "core/codecs/codepage.h"
#include "core/win32/kernel.h"
#include "core/win32/resources.h"
#include "core/testing/testing.h"
#include "headless/headless.h"
#include "support/fresh_start.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Drives the window and message calls over the scripted headless backend and checks them from two
// sides: g_seen holds what reached LoggingProc, while PeekMessageA and GetMessageA show what is
// still queued. SetUp resets the shared state and registers the class that Create needs, so a test
// starts with an empty log and no window. Backend events come from a script, which has to be
// installed before the call that is meant to meet them. A queued message enters g_seen only once
// it is dispatched, whereas a sent one is there when the call returns.
struct Seen {
    HWND   hwnd;
    UINT   message;
    WPARAM wParam;
};
// Global because a window procedure has no way to reach the fixture. Tests that care about one
// phase only clear it just before that phase.
std::vector<Seen> g_seen;
bool g_hideCursor = false;

// Logs before acting, so a message sent from inside DefWindowProcA lands after the one that caused
// it: WM_CLOSE first, then WM_DESTROY.
LRESULT CALLBACK LoggingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    g_seen.push_back({hwnd, message, wParam});
    if (message == WM_SETCURSOR && g_hideCursor) {
        SetCursor(NULL);
        // TRUE ends the handling here. Going on to DefWindowProcA would put the class cursor back
        // and undo the SetCursor above.
        return TRUE;
    }
    // The 7 is only a recognisable exit code; BackendEventsBecomeMessages looks for it in the
    // wParam of WM_QUIT.
    if (message == WM_DESTROY) PostQuitMessage(7);
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// "プロメク" in the ANSI code page.
const char kTitle[] = "\x83\x76\x83\x8D\x83\x81\x83\x4E";

class User : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reset has to come before RegisterClassA: a name registered twice is refused, so a
        // class left by an earlier test would fail the assertion below.
        harness::FreshStart();
        g_seen.clear();
        g_hideCursor = false;
        WNDCLASSA wc{};
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = LoggingProc;
        wc.hInstance = GetModuleHandleA(NULL);
        wc.hCursor = LoadCursorA(NULL, IDC_ARROW);
        wc.lpszClassName = "plomek";
        ASSERT_NE(RegisterClassA(&wc), 0);
    }

    // Gives a window that is not yet shown. The backend opens its own window only at ShowWindow,
    // so tests of the queue alone can stop here.
    HWND Create()
    {
        return CreateWindowExA(WS_EX_TOPMOST, "plomek", kTitle, WS_POPUP, 0, 0, 640, 480, NULL, NULL,
                               GetModuleHandleA(NULL), NULL);
    }

    static size_t Count(UINT message)
    {
        size_t n = 0;
        // The comparison adds 0 or 1. Messages to different windows are counted together.
        for (const auto& s : g_seen) n += s.message == message;
        return n;
    }
};

TEST_F(User, ShowWindowSendsActivateAppBeforeReturning)
{
    HWND h = Create();
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(headless::WindowOpen());
    ShowWindow(h, SW_SHOWDEFAULT);
    ASSERT_EQ(Count(WM_ACTIVATEAPP), 1u);
    for (const auto& s : g_seen) {
        if (s.message == WM_ACTIVATEAPP) { EXPECT_EQ(s.wParam, 1u); }
    }
    EXPECT_TRUE(headless::WindowOpen());
    EXPECT_EQ(headless::WindowTitle(), "プロメク");
    // Sent, not queued: nothing about activation is left waiting.
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE));
}

TEST_F(User, AnInactiveStartSendsNoActivateApp)
{
    // Has to be in place before ShowWindow, the call that would otherwise send WM_ACTIVATEAPP.
    headless::SetScript(headless::Script().StartInactive());
    HWND h = Create();
    ShowWindow(h, SW_SHOW);
    EXPECT_EQ(Count(WM_ACTIVATEAPP), 0u);
    EXPECT_TRUE(headless::WindowOpen());
}

TEST_F(User, CreateRecordsWhatItWasGivenAndRefusesUnknownClasses)
{
    EXPECT_EQ(CreateWindowExA(0, "nosuchclass", "x", WS_POPUP, 0, 0, 1, 1, NULL, NULL, NULL, NULL), nullptr);
    ASSERT_NE(Create(), nullptr);
    // One record after two calls: the refused creation left none behind.
    ASSERT_EQ(plat::CreatedWindows().size(), 1u);
    const auto& w = plat::CreatedWindows()[0];
    // The record keeps the caller's ANSI bytes; the UTF-8 form is what the backend's window title
    // gets.
    EXPECT_EQ(w.title, kTitle);
    EXPECT_EQ(w.style, DWORD(WS_POPUP));
    EXPECT_EQ(w.exStyle, DWORD(WS_EX_TOPMOST));
    EXPECT_EQ(w.width, 640);
    EXPECT_EQ(w.height, 480);
}

TEST_F(User, DestroyWindowSendsDestroyBeforeReturningAndTheHandleDies)
{
    HWND h = Create();
    ShowWindow(h, SW_SHOW);
    // Left waiting on purpose, so that the end of the test can tell whether it was dropped along
    // with the window.
    PostMessageA(h, WM_USER, 0, 0);
    g_seen.clear();
    ASSERT_TRUE(DestroyWindow(h));
    ASSERT_EQ(Count(WM_DESTROY), 1u);
    EXPECT_FALSE(headless::WindowOpen());

    // Emptied again so that the check after these calls proves none of them reached the procedure
    // through the dead handle.
    g_seen.clear();
    EXPECT_FALSE(DestroyWindow(h));
    EXPECT_FALSE(ShowWindow(h, SW_SHOW));
    EXPECT_FALSE(PostMessageA(h, WM_USER, 0, 0));
    EXPECT_EQ(SendMessageA(h, WM_USER, 0, 0), 0);
    EXPECT_TRUE(g_seen.empty());

    // The window's own messages went with it; only the quit request is left.
    MSG msg;
    // WM_QUIT comes from PostQuitMessage in LoggingProc and belongs to the thread, so it outlives
    // the window. Had the WM_USER survived, it would come out here first.
    ASSERT_TRUE(PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_QUIT));
}

TEST_F(User, MadeUpHandlesFailWithoutHarm)
{
    HWND stale = Create();
    DestroyWindow(stale);
    // Null, a handle that was valid once, and three values that were never handed out, among them
    // all bits set. Looking them up must fail without treating the value as a pointer.
    const HWND bogus[] = {nullptr, stale, reinterpret_cast<HWND>(uintptr_t{0x12345}),
                          reinterpret_cast<HWND>(~uintptr_t{0}), reinterpret_cast<HWND>(uintptr_t{1})};
    for (HWND h : bogus) {
        EXPECT_FALSE(ShowWindow(h, SW_SHOW));
        EXPECT_FALSE(UpdateWindow(h));
        EXPECT_FALSE(DestroyWindow(h));
        EXPECT_EQ(SendMessageA(h, WM_USER, 0, 0), 0);
        EXPECT_EQ(DefWindowProcA(h, WM_CLOSE, 0, 0), 0);
        MSG msg{h, WM_USER, 0, 0, 0, {0, 0}};
        // With no window behind msg.hwnd there is no procedure to call, so the result is 0.
        EXPECT_EQ(DispatchMessageA(&msg), 0);
    }
    EXPECT_FALSE(headless::WindowOpen());
}

TEST_F(User, DefWindowProcClosesByDestroying)
{
    HWND h = Create();
    ShowWindow(h, SW_SHOW);
    // Called directly, so LoggingProc never sees this WM_CLOSE; it does see the WM_DESTROY sent
    // while the window is taken down.
    EXPECT_EQ(DefWindowProcA(h, WM_CLOSE, 0, 0), 0);
    EXPECT_EQ(Count(WM_DESTROY), 1u);
    EXPECT_FALSE(UpdateWindow(h));
}

TEST_F(User, PeekWithoutRemovingLeavesTheMessage)
{
    HWND h = Create();
    PostMessageA(h, WM_USER + 1, 5, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE));
    // The second peek would find nothing if the first had taken the message.
    ASSERT_TRUE(PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, UINT(WM_USER + 1));
    // GetMessageA does remove it, which the empty peek at the end confirms.
    ASSERT_EQ(GetMessageA(&msg, NULL, 0, 0), TRUE);
    EXPECT_EQ(msg.wParam, 5u);
    EXPECT_EQ(msg.hwnd, h);
    EXPECT_FALSE(PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE));
}

TEST_F(User, PostedMessagesKeepTheirOrderAndQuitComesLast)
{
    HWND h = Create();
    PostMessageA(h, WM_USER + 1, 0, 0);
    // Asked for between two posts, yet reported only when no posted message is left. A plain entry
    // in the queue would end the loop below after WM_USER + 1.
    PostQuitMessage(3);
    PostMessageA(h, WM_USER + 2, 0, 0);
    // A null window posts to the thread itself; such a message still keeps its place among those
    // for windows.
    PostMessageA(NULL, WM_USER + 3, 0, 0);
    MSG msg;
    std::vector<UINT> order;
    // GetMessageA gives 0 for WM_QUIT and a negative value for an error, so the loop runs only
    // while the result is above 0.
    BOOL r;
    while ((r = GetMessageA(&msg, NULL, 0, 0)) > 0) order.push_back(msg.message);
    EXPECT_EQ(r, FALSE);
    EXPECT_EQ(msg.message, UINT(WM_QUIT));
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_EQ(order, (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_USER + 3}));
    EXPECT_FALSE(PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE));  // taken once
}

TEST_F(User, TheWindowFilterPassesOnlyThatWindow)
{
    HWND a = Create(), b = Create();
    PostMessageA(a, WM_USER + 1, 0, 0);
    PostMessageA(b, WM_USER + 2, 0, 0);
    MSG msg;
    // The message for b is the newer one, so the filter has to step over the one for a and leave
    // it queued for the next peek.
    ASSERT_TRUE(PeekMessageA(&msg, b, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_USER + 2));
    ASSERT_TRUE(PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_USER + 1));
}

TEST_F(User, BackendEventsBecomeMessages)
{
    HWND h = Create();
    ShowWindow(h, SW_SHOW);
    SetFocus(h);
    // All five are due at once, so they must come out in script order. Deactivate goes first
    // because the shown window is already active, and an Activate then would change nothing.
    headless::SetScript(headless::Script()
                            .AtMs(0).Deactivate().Activate().Hold(VK_LEFT).Release(VK_LEFT).Close());
    struct Want { UINT message; WPARAM wParam; };
    // Activation coming from the backend is queued, unlike the one that ShowWindow sends.
    const Want want[] = {{WM_ACTIVATEAPP, 0}, {WM_ACTIVATEAPP, 1}, {WM_KEYDOWN, VK_LEFT},
                         {WM_KEYUP, VK_LEFT}, {WM_CLOSE, 0}};
    MSG msg;
    for (const auto& w : want) {
        ASSERT_TRUE(PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) << w.message;
        EXPECT_EQ(msg.message, w.message);
        EXPECT_EQ(msg.wParam, w.wParam);
        EXPECT_EQ(msg.hwnd, h);
        TranslateMessage(&msg);
        // Needed for the end of the test: the WM_CLOSE does nothing until it is dispatched to the
        // window.
        DispatchMessageA(&msg);
    }
    // WM_CLOSE went to DefWindowProcA, which destroyed the window.
    EXPECT_EQ(Count(WM_DESTROY), 1u);
    ASSERT_TRUE(PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_QUIT));
    EXPECT_EQ(msg.wParam, 7u);
}

TEST_F(User, AltMakesSystemKeysAndAltF4Closes)
{
    HWND h = Create();
    ShowWindow(h, SW_SHOW);
    // The function keys have consecutive codes, so VK_F1 + 3 is F4.
    const int f4 = VK_F1 + 3;
    // Alt is never released, so F4 goes down while it is held and arrives as WM_SYSKEYDOWN. The A
    // before it shows that keys without Alt stay ordinary.
    headless::SetScript(headless::Script().AtMs(0).Hold('A').Release('A').Hold(VK_MENU).Hold(f4));
    struct Want { UINT message; WPARAM wParam; };
    const Want want[] = {{WM_KEYDOWN, 'A'}, {WM_KEYUP, 'A'}, {WM_SYSKEYDOWN, VK_MENU}, {WM_SYSKEYDOWN, WPARAM(f4)}};
    MSG msg;
    for (const auto& w : want) {
        ASSERT_TRUE(PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) << w.wParam;
        EXPECT_EQ(msg.message, w.message) << w.wParam;
        EXPECT_EQ(msg.wParam, w.wParam);
        DispatchMessageA(&msg);
    }
    // Dispatching the F4 press made DefWindowProcA close the window. Both messages were sent
    // within that dispatch, so nothing more has to be pumped.
    EXPECT_EQ(Count(WM_CLOSE), 1u);
    EXPECT_EQ(Count(WM_DESTROY), 1u);
}

TEST_F(User, ActivationThatChangesNothingSendsNothing)
{
    HWND h = Create();
    ShowWindow(h, SW_SHOW);
    // ShowWindow has already made the window active, so both events are redundant.
    headless::SetScript(headless::Script().AtMs(0).Activate().Activate());
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE));
}

TEST_F(User, WaitMessageSleepsUntilAnEventComes)
{
    HWND h = Create();
    ShowWindow(h, SW_SHOW);
    SetFocus(h);
    headless::SetScript(headless::Script().AtMs(700).Hold('J'));
    const uint64_t waitsBefore = headless::Waits();
    ASSERT_TRUE(WaitMessage());
    EXPECT_GT(headless::Waits(), waitsBefore);
    // The clock is simulated: the wait moves it straight to the key's time without spending 700
    // real milliseconds.
    EXPECT_EQ(GetTickCount(), 700u);
    MSG msg;
    // WaitMessage only waits; the message is still there to be taken.
    ASSERT_TRUE(PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_KEYDOWN));
    EXPECT_EQ(msg.wParam, WPARAM('J'));
}

TEST_F(User, WaitMessageReturnsAtOnceWhenSomethingIsQueued)
{
    HWND h = Create();
    PostMessageA(h, WM_USER, 0, 0);
    EXPECT_TRUE(WaitMessage());
    // The posted message was enough, so the backend was never asked to wait.
    EXPECT_EQ(headless::Waits(), 0u);
}

TEST_F(User, KeyboardStateFollowsPressesLikeWindows)
{
    HWND h = Create();
    ShowWindow(h, SW_SHOW);
    // Each press flips the low bit; 0x80 only while down.
    struct Step { bool down; BYTE want; };
    // Press: down and low bit 1, 0x81. The second press comes without a release, so it is a repeat
    // and flips nothing. Release leaves 0x01, the next press flips the low bit to 0 and gives
    // 0x80, release gives 0x00, and the last press gives 0x81 again.
    const Step steps[] = {{true, 0x81}, {true, 0x81}, {false, 0x01}, {true, 0x80}, {false, 0x00}, {true, 0x81}};
    headless::Script s;
    for (size_t i = 0; i < std::size(steps); ++i) {
        // Times 10, 20 and so on up to 60, so each SetTicks below makes exactly one step due.
        s.AtMs(10 * (i + 1));
        if (steps[i].down) s.Hold(VK_SPACE);
        else s.Release(VK_SPACE);
    }
    headless::SetScript(s);
    BYTE keys[256];
    ASSERT_TRUE(GetKeyboardState(keys));
    EXPECT_EQ(keys[VK_SPACE], 0);
    for (size_t i = 0; i < std::size(steps); ++i) {
        headless::SetTicks(static_cast<uint32_t>(10 * (i + 1)));
        MSG msg;
        // Emptying the queue lets the due key event through before the state is read.
        while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {}
        ASSERT_TRUE(GetKeyboardState(keys));
        EXPECT_EQ(keys[VK_SPACE], steps[i].want) << "step " << i;
        EXPECT_EQ(keys[VK_RETURN], 0);
    }
}

TEST_F(User, TheGameHidesTheCursorWhenAskedToSetIt)
{
    // Set before ShowWindow, which is what brings the WM_SETCURSOR.
    g_hideCursor = true;
    HWND h = Create();
    EXPECT_TRUE(headless::CursorShown());
    ShowWindow(h, SW_SHOW);
    EXPECT_GE(Count(WM_SETCURSOR), 1u);
    EXPECT_FALSE(headless::CursorShown());
}

TEST_F(User, WithoutItsOwnAnswerTheClassCursorShows)
{
    HWND h = Create();
    // Hidden first, so that the cursor seen at the end can only come from DefWindowProcA answering
    // WM_SETCURSOR with the class cursor.
    SetCursor(NULL);
    EXPECT_FALSE(headless::CursorShown());
    ShowWindow(h, SW_SHOW);
    EXPECT_TRUE(headless::CursorShown());
}

TEST_F(User, MessageBoxShowsShiftJisAsUtf8)
{
    HWND h = Create();
    // The box is written to stderr as caption, colon and text, so the capture has to begin before
    // the call.
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(h, "SetDisplayMode FAILED", kTitle, MB_OK), IDOK);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "プロメク: SetDisplayMode FAILED\n");
    ASSERT_EQ(headless::MessageBoxes().size(), 1u);
    EXPECT_EQ(headless::MessageBoxes()[0].caption, "プロメク");
    EXPECT_EQ(headless::MessageBoxes()[0].text, "SetDisplayMode FAILED");
}

TEST_F(User, ShiftJisConversionSurvivesBadBytes)
{
    // EF BF BD is U+FFFD, the replacement character. Only the bad byte is replaced: in the 83 20
    // case the space is kept and the text goes on from there.
    const struct { const char* ansi; const char* utf8; } cases[] = {
        {kTitle, "プロメク"},
        {"plain ascii", "plain ascii"},
        {"\xB1\xDD", "ｱﾝ"},                         // half-width katakana, one byte each
        {"a\x83", "a\xEF\xBF\xBD"},                   // a lead byte cut off by the end
        {"\x83\x20z", "\xEF\xBF\xBD z"},              // a lead byte before a byte that cannot follow it
        {"\xFF\x83\x76", "\xEF\xBF\xBDプ"},           // an unused byte, then valid text again
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(plat::AnsiToUtf8(c.ansi), c.utf8) << c.ansi;
}

TEST_F(User, ScreenMetricsAndStockHandles)
{
    headless::SetScreenSize(1280, 720);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 720);
    EXPECT_NE(LoadCursorA(NULL, IDC_ARROW), nullptr);
}

TEST_F(User, TheProgramsIconIsResource101AndBecomesTheWindowsIcon)
{
    // This test program carries no resources until it is given the game's icon.
    EXPECT_EQ(LoadIconA(GetModuleHandleA(NULL), MAKEINTRESOURCEA(101)), nullptr);

    const std::vector<uint8_t> ico = support::ReadBytes(PLOMEK_DATA_DIR "/plomek.ico");
    ASSERT_GT(ico.size(), 100u);
    const plat::Resource table[] = {{101, plat::kIconResource, ico}};
    plat::RegisterResources(table);

    const HICON icon = LoadIconA(GetModuleHandleA(NULL), MAKEINTRESOURCEA(101));
    EXPECT_NE(icon, nullptr);
    // Both the number and the module must match: 102 is not in the table, and a null module asks
    // for the system's icons, not the program's.
    EXPECT_EQ(LoadIconA(GetModuleHandleA(NULL), MAKEINTRESOURCEA(102)), nullptr);
    EXPECT_EQ(LoadIconA(NULL, MAKEINTRESOURCEA(101)), nullptr);

    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(NULL);
    // The icon is given to the class; the window made from it carries it to the backend when
    // shown.
    wc.hIcon = icon;
    wc.lpszClassName = "iconic";
    ASSERT_NE(RegisterClassA(&wc), 0);
    HWND hwnd = CreateWindowExA(0, "iconic", "", WS_POPUP, 0, 0, 640, 480, NULL, NULL, wc.hInstance, NULL);
    ShowWindow(hwnd, SW_SHOWDEFAULT);

    ASSERT_EQ(headless::WindowIconWidth(), 32);
    ASSERT_EQ(headless::WindowIconHeight(), 32);
    const auto argb = headless::WindowIcon();
    EXPECT_EQ(argb[0] >> 24, 0u) << "the corners show through";
    // Rows of 32 pixels, so 16 * 32 + 16 is column 16 of row 16. Alpha is the top byte of each
    // pixel.
    EXPECT_EQ(argb[16 * 32 + 16] >> 24, 0xFFu) << "the middle is opaque";
    // The first check of this test counts on an empty table, so the icon is taken out again.
    plat::RegisterResources({});
}

TEST_F(User, AClassIsRegisteredOnceAndCopied)
{
    char name[] = "copied";
    WNDCLASSA wc{};
    wc.lpfnWndProc = LoggingProc;
    wc.lpszClassName = name;
    ASSERT_NE(RegisterClassA(&wc), 0);
    EXPECT_EQ(RegisterClassA(&wc), 0);
    name[0] = 'X';  // the caller's string may change once registered
    // Class names match without regard to case. The caller's buffer now reads "Xopied", so finding
    // the class also proves that its name was copied.
    EXPECT_NE(CreateWindowExA(0, "COPIED", "", WS_POPUP, 0, 0, 1, 1, NULL, NULL, NULL, NULL), nullptr);
    wc.lpfnWndProc = nullptr;
    wc.lpszClassName = "noproc";
    EXPECT_EQ(RegisterClassA(&wc), 0);
}

TEST_F(User, SetFocusReturnsThePreviousFocus)
{
    HWND a = Create(), b = Create();
    EXPECT_EQ(SetFocus(a), nullptr);
    EXPECT_EQ(SetFocus(b), a);
    // Destroying the focused window leaves no focus at all; it does not fall back to a, so the
    // next call returns null.
    DestroyWindow(b);
    EXPECT_EQ(SetFocus(a), nullptr);
}

}  // namespace
