#include "app/winmain.h"

#include "display/display.h"
#include "game/game.h"
#include "game/help.h"
#include "game/keyboard.h"
#include "game/pause.h"
#include "game/scores.h"
#include "game/settings.h"
#include "game/sound.h"
#include "render/frame.h"

BOOL       g_bActive;
const char g_szTitle[] = "\x83\x76\x83\x8D\x83\x81\x83\x4E";

static const char s_szClassName[] = "plomek";

BOOL ShiftJisToWide(LPCSTR szText, WCHAR* pwszOut, int cch)
{
    return MultiByteToWideChar(932, 0, szText, -1, pwszOut, cch) > 0;
}

LRESULT CALLBACK GameWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DESTROY:
        // After a failed start-up the display is already gone.
        if (g_pDirectDraw) {
            RecordScore();
            SaveSettings();
            g_pDirectDraw->RestoreDisplayMode();
            ReleaseDisplay();
        }
        PostQuitMessage(0);
        return 0;
    case WM_ACTIVATEAPP:
        g_bActive = (wParam == 1 || wParam == 2);
        // Back in front, a paused game shows its frame again; it stays paused.
        g_bPauseShown = FALSE;
        return 0;
    case WM_KEYDOWN:
        // The help card, pause and sound work on presses, not on held keys: a repeat (bit 30, the
        // key was down) does nothing. While the card is up, a press only takes it away.
        if (lParam & (1L << 30))
            break;
        if (g_pDirectDraw && HandleHelpKey((int)wParam))
            return 0;
        if (g_pDirectDraw && HandlePauseKey((int)wParam)) {
            PostQuitMessage(0);
            return 0;
        }
        // Sound goes off and on with a press too, paused or not; a paused frame shows the word.
        if ((int)wParam == g_anKeys[KEY_SOUND]) {
            ToggleSound();
            if (g_bPaused)
                g_bPauseShown = FALSE;
        }
        break;
    case WM_SETCURSOR:
        SetCursor(NULL);
        return TRUE;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

HRESULT InitWindowAndDisplay(HINSTANCE hInstance, int nCmdShow)
{
    WNDCLASSA wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = GameWndProc;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = hInstance;
    wc.hIcon = LoadIconA(hInstance, MAKEINTRESOURCEA(101));
    wc.hCursor = LoadCursorA(NULL, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
    wc.lpszMenuName = s_szClassName;
    wc.lpszClassName = s_szClassName;
    RegisterClassA(&wc);

    HWND hwnd = CreateWindowExA(WS_EX_TOPMOST, s_szClassName, g_szTitle, WS_POPUP, 0, 0,
                                GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                                NULL, NULL, hInstance, NULL);
    if (hwnd == NULL)
        return E_FAIL;

    // Read in the system's code page, the Shift-JIS bytes show as katakana only where that page is
    // 932; in UTF-16 they show everywhere. Straight to DefWindowProcW: SetWindowTextW would hand
    // the text to this ANSI window procedure through the system's code page again.
    WCHAR wszTitle[16];
    if (ShiftJisToWide(g_szTitle, wszTitle, 16))
        DefWindowProcW(hwnd, WM_SETTEXT, 0, (LPARAM)wszTitle);

    ShowWindow(hwnd, nCmdShow);
    UpdateWindow(hwnd);
    SetFocus(hwnd);

    return InitDisplay(hwnd);
}

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow)
{
    (void)hPrevInstance;
    (void)lpCmdLine;

    if (InitWindowAndDisplay(hInstance, nCmdShow) != DD_OK)
        return 0;

    LoadSounds();
    InitGame();
    LoadSettings();
    LoadScores();

    MSG msg;
    for (;;) {
        if (PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE)) {
            if (!GetMessageA(&msg, NULL, 0, 0))
                return (int)msg.wParam;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        } else if (g_bActive && g_bPaused && !g_bPauseShown) {
            DrawPausedFrame();
            g_bPauseShown = TRUE;
        } else if (!g_bActive || g_bPaused) {
            // Asleep until something happens: no processor time while in the background or paused.
            WaitMessage();
        } else {
            if (!PollKeyboard())
                return 0;
            FrameStep();
        }
    }
}
