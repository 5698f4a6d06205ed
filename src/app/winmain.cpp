#include "app/winmain.h"

#include "app/watch.h"

#include "display/display.h"
#include "game/game.h"
#include "game/help.h"
#include "game/keyboard.h"
#include "game/pause.h"
#include "game/replay.h"
#include "game/scores.h"
#include "game/settings.h"
#include "game/sound.h"
#include "render/frame.h"

#include <stdio.h>
#include <string.h>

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
        // A game watched from its own end or pause goes back to being itself first.
        if (g_pDirectDraw && g_bWatching)
            HandleWatchKey(VK_ESCAPE);
        if (g_pDirectDraw)
            CloseGame(END_CLOSED);
        PostQuitMessage(0);
        return 0;
    case WM_ENDSESSION:
        // The session ends with the process, here too when the display goes away: what the game
        // keeps is written now, and nothing else is done.
        if (wParam && g_pDirectDraw) {
            if (!g_bWatching)
                EndRecording(END_CLOSED);
            RecordScore();
            KeepReplay();
            SaveSettings();
        }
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
        // Watching, no key of the game plays into the replay.
        if (g_bWatching) {
            if (HandleWatchKey((int)wParam))
                PostQuitMessage(0);
            return 0;
        }
        if (g_pDirectDraw && (int)wParam == g_nWatchKey && CanWatchThisGame()) {
            WatchThisGame();
            return 0;
        }
        if (g_pDirectDraw && (int)wParam == g_nWatchBestKey && CanWatchBestGame()) {
            WatchBestGame();
            return 0;
        }
        if (g_pDirectDraw && HandleHelpKey((int)wParam))
            return 0;
        if (g_pDirectDraw && HandlePauseKey((int)wParam)) {
            PostQuitMessage(0);
            return 0;
        }
        // Sound goes off and on with a press too, paused or not; a paused frame shows the word.
        if ((int)wParam == g_anKeys[KEY_SOUND]) {
            BeginStep(STEP_PRESS, KEY_SOUND);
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

// "--replay FILE" or "--verify FILE" at the start of the command line, the file in quotes where it
// has spaces, as Windows passes it: which of the two, or 0.
enum { RUN_PLAY, RUN_WATCH, RUN_VERIFY };
static int ReadRunOption(LPCSTR szCmdLine, char* szFile, int cchFile)
{
    int nRun = RUN_PLAY;
    const char* p = szCmdLine ? szCmdLine : "";
    while (*p == ' ')
        p++;
    if (strncmp(p, "--replay ", 9) == 0)
        nRun = RUN_WATCH;
    else if (strncmp(p, "--verify ", 9) == 0)
        nRun = RUN_VERIFY;
    else
        return RUN_PLAY;
    p += 9;
    while (*p == ' ')
        p++;
    char chEnd = ' ';
    if (*p == '"') {
        chEnd = '"';
        p++;
    }
    int n = 0;
    while (p[n] != '\0' && p[n] != chEnd)
        n++;
    if (n == 0 || n >= cchFile)
        return RUN_PLAY;
    memcpy(szFile, p, (size_t)n);
    szFile[n] = '\0';
    return nRun;
}

// No window, no sound, no waiting: the replay through the game as fast as it goes, and one line.
static int VerifyReplay(const char* szFile)
{
    char szWhy[160];
    if (!ReadReplayFile(szFile, szWhy, (int)sizeof(szWhy))) {
        fprintf(stderr, "plomek: %s: not a replay to play: %s\n", szFile, szWhy);
        return 2;
    }
    InitGame();
    g_bReplayShown = FALSE;
    StartPlayback();
    while (PlayStep() != STEP_END) {
    }
    REPLAYRESULT played, ended;
    PlayedResult(&played);
    EndedResult(&ended);
    if (PlaybackDiverged() || played.nScore != ended.nScore || played.nRows != ended.nRows ||
        played.bGameOver != ended.bGameOver || played.bCleared != ended.bCleared ||
        played.dwFrames != ended.dwFrames || played.dwPlayMs != ended.dwPlayMs) {
        fprintf(stderr, "plomek: %s: does not play to the end it records (score %d, not %d): another version's "
                        "game, or altered\n", szFile, played.nScore, ended.nScore);
        return 2;
    }
    char szLine[160];
    FormatResult(&played, szLine, (int)sizeof(szLine));
    printf("%s\n", szLine);
    return fflush(stdout) == 0 ? 0 : 1;
}

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow)
{
    (void)hPrevInstance;

    char szReplay[MAX_PATH];
    int nRun = ReadRunOption(lpCmdLine, szReplay, MAX_PATH);
    if (nRun == RUN_VERIFY)
        return VerifyReplay(szReplay);
    // A replay to watch is read before any window opens: a bad one is said in one line.
    if (nRun == RUN_WATCH) {
        char szWhy[160];
        if (!ReadReplayFile(szReplay, szWhy, (int)sizeof(szWhy))) {
            fprintf(stderr, "plomek: %s: not a replay to play: %s\n", szReplay, szWhy);
            return 2;
        }
    }

    if (InitWindowAndDisplay(hInstance, nCmdShow) != DD_OK)
        return 0;

    LoadSounds();
    InitGame();
    if (nRun == RUN_WATCH) {
        // The table is shown as it stands, and nothing is kept.
        LoadScores();
        StartWatching(WATCH_EXIT);
    } else {
        LoadSettings();
        LoadScores();
        StartRecording();
    }

    MSG msg;
    for (;;) {
        if (PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE)) {
            if (!GetMessageA(&msg, NULL, 0, 0))
                return (int)msg.wParam;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        } else if (g_bWatching && g_bActive) {
            WatchStep();
        } else if (g_bWatching) {
            WaitMessage();
        } else if (g_bActive && g_bPaused && !g_bPauseShown) {
            BeginStep(STEP_PAUSED, 0);
            DrawPausedFrame();
            g_bPauseShown = TRUE;
        } else if (!g_bActive || g_bPaused) {
            // Asleep until something happens: no processor time while in the background or paused.
            WaitMessage();
        } else {
            BeginStep(STEP_FRAME, 0);
            if (!PollKeyboard())
                return 0;
            FrameStep();
            PaceFrame();
        }
    }
}
