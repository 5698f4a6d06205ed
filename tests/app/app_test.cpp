#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>

#include "core/testing/testing.h"
#include "headless/headless.h"
#include "support/fresh_start.h"
#include "support/game_harness.h"

#include "app/winmain.h"
#include "display/display.h"
#include "game/game.h"

using namespace harness;

TEST(App, FramesRunUntilEscThenTheProgramEndsWithZero)
{
    InFreshProcess([] {
        EnterTestPictures();
        headless::Script s;
        s.AtFrame(30).Hold(VK_ESCAPE);
        EXPECT_EQ(PlayScript(s), 0);
        EXPECT_TRUE(headless::MessageBoxes().empty());
        EXPECT_GE(headless::Presents(), 30u);
        EXPECT_EQ(g_pDirectDraw, nullptr);
        EXPECT_FALSE(headless::ModeSet());
        EXPECT_EQ(headless::ModeRestores(), 1);
        ASSERT_FALSE(headless::Frames().empty());
        EXPECT_EQ(headless::Frames().back().Pixel(10, 400), kBackground);
    });
}

TEST(App, ClosingTheWindowGivesTheDisplayBackAndEndsWithZero)
{
    InFreshProcess([] {
        EnterTestPictures();
        headless::Script s;
        s.AtFrame(10).Close();
        EXPECT_EQ(PlayScript(s), 0);
        EXPECT_TRUE(headless::MessageBoxes().empty());
        EXPECT_EQ(headless::Presents(), 10u) << "the close is handled before another frame";
        EXPECT_EQ(g_pDirectDraw, nullptr);
        EXPECT_EQ(g_pDDSFront, nullptr);
        EXPECT_FALSE(headless::ModeSet());
        EXPECT_EQ(headless::ModeRestores(), 1);
        EXPECT_FALSE(headless::WindowOpen());
    });
}

namespace {
uint64_t s_nPresents;
uint64_t s_nWaits;
int s_nCallbacksRun;  // scripted callbacks that ran: an expectation in one that never ran checks nothing
}  // namespace

TEST(App, InTheBackgroundNothingRunsAndTheFirstFrameBackMakesOneFallStep)
{
    InFreshProcess([] {
        EnterTestPictures();
        headless::Script s;
        s.AtFrame(5).Deactivate();
        s_nCallbacksRun = 0;
        s.AtMs(1000).Call([] {
            ++s_nCallbacksRun;
            s_nPresents = headless::Presents();
            s_nWaits = headless::Waits();
            EXPECT_EQ(g_nPieceY, 278);
        });
        // Keys pressed and let go while away count for nothing.
        s.AtMs(1000).Hold(VK_UP).Hold(VK_RIGHT).Hold('J');
        s.AtMs(2000).Release(VK_UP).Release(VK_RIGHT).Release('J');
        s.AtMs(60000).Call([] {
            ++s_nCallbacksRun;
            EXPECT_EQ(headless::Presents(), s_nPresents);
            EXPECT_GT(headless::Waits(), s_nWaits);
            EXPECT_EQ(g_nPieceY, 278);
        });
        s.AtMs(60000).Activate();
        // A minute away is worth one fall step, not seventy-five.
        for (uint64_t frame : {6, 7}) {
            s.AtFrame(frame).Call([] {
                ++s_nCallbacksRun;
                EXPECT_GE(headless::Frames().back().tick, 60000u);
                EXPECT_EQ(g_nPieceY, 262);
                EXPECT_EQ(g_nPieceX, 264);
                EXPECT_EQ(g_nScore, 0);
                EXPECT_EQ(g_nMoveDelay, 70);
            });
        }
        s.AtFrame(8).Hold(VK_ESCAPE);
        EXPECT_EQ(PlayScript(s), 0);
        EXPECT_GE(headless::Presents(), 8u);
        EXPECT_EQ(s_nCallbacksRun, 4);
    });
}

TEST(App, TheApplicationIsActiveForWParamOneAndTwoOnly)
{
    const struct { WPARAM wParam; BOOL bActive; } kCases[] = {
        {0, FALSE}, {1, TRUE}, {2, TRUE}, {3, FALSE}, {0x101, FALSE}, {~WPARAM(0), FALSE},
    };
    for (const auto& c : kCases) {
        g_bActive = !c.bActive;
        EXPECT_EQ(GameWndProc(NULL, WM_ACTIVATEAPP, c.wParam, 0), 0);
        EXPECT_EQ(g_bActive, c.bActive) << c.wParam;
    }
}

TEST(App, AStartUpFailureShowsOneBoxRunsNoFrameAndEndsWithZero)
{
    const struct { const char* szOperation; const char* szSubject; int64_t result; const char* szText; } kFailures[] = {
        {"CreateWindowExA", "", 0, NULL},  // no window: no box either
        {"DirectDrawCreate", "", E_FAIL, "DirectDrawCreate FAILED"},
        {"SetDisplayMode", "", E_FAIL, "SetDisplayMode FAILED"},
        {"LoadImageA", "block.bmp", 0, "DDLoadBitmap Block FAILED"},
        {"CreateClipper", "", E_FAIL, "CreateClipper"},
    };
    for (const auto& c : kFailures) {
        SCOPED_TRACE(c.szOperation);
        InFreshProcess([&] {
            harness::FreshStart();
            EnterTestPictures();
            plat::ArmFault({c.szOperation, c.szSubject, c.result, 0, -1});

            EXPECT_EQ(RunWinMain(), 0);
            if (c.szText == NULL) {
                EXPECT_TRUE(headless::MessageBoxes().empty());
            } else {
                ASSERT_EQ(headless::MessageBoxes().size(), 1u);
                EXPECT_EQ(headless::MessageBoxes()[0].text, c.szText);
                EXPECT_EQ(headless::MessageBoxes()[0].caption, kTitleUtf8);
            }
            EXPECT_EQ(headless::Presents(), 0u);
            EXPECT_EQ(g_nNextType, -1) << "no game was set up";
            EXPECT_EQ(g_pDirectDraw, nullptr);
            EXPECT_FALSE(headless::ModeSet());
            EXPECT_FALSE(headless::WindowOpen());
        });
    }
}

TEST(App, AWindowThatCannotBeHadIsOneLineOnStandardError)
{
    // The game says nothing when it gets no window, by its rules; the layer says why, once. A window
    // the backend cannot open is followed by a display mode and a box that fail of it: no more lines.
    struct Case { const char* name; const char* operation; const char* subject; const char* openFails; const char* line; };
    const Case kCases[] = {
        {"class refused", "RegisterClassA", "plomek", NULL,
         "plomek: the window cannot be made: its class \"plomek\" could not be registered (the window system "
         "refused it)\n"},
        {"window refused", "CreateWindowExA", "plomek", NULL,
         "plomek: the window cannot be made: the window system refused it\n"},
        {"no display", NULL, NULL, "there is no display here",
         "plomek: the window cannot be opened: there is no display here\n"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        InFreshProcess([&c] {
            harness::FreshStart();
            EnterTestPictures();
            if (c.operation)
                plat::ArmFault({c.operation, c.subject, 0});
            if (c.openFails) {
                // As on a machine without one: no window, and so no display mode either.
                headless::FailOpenWindow(c.openFails);
                headless::FailSetMode(c.openFails);
            }
            testing::internal::CaptureStderr();
            const int code = RunWinMain();
            EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
            EXPECT_EQ(code, 0);
            EXPECT_EQ(headless::Presents(), 0u);
            EXPECT_EQ(g_nNextType, -1) << "no game was set up";
            // A window that was made but could not be shown still has the display set-up's one box.
            EXPECT_EQ(headless::MessageBoxes().size(), c.openFails ? 1u : 0u);
        });
    }
}

namespace {

// A window of the test's own that counts what reaches it and posts itself the next message.
int      s_nHandled;
int      s_nHandledDuringFrames;
uint64_t s_nPresentsAtPost;

LRESULT CALLBACK ProbeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_USER)
        return DefWindowProcA(hwnd, message, wParam, lParam);
    s_nHandled++;
    if (headless::Presents() != s_nPresentsAtPost)
        s_nHandledDuringFrames++;
    if (s_nHandled < 200)
        PostMessageA(hwnd, WM_USER, 0, 0);
    return 0;
}

void StartProbe()
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = ProbeProc;
    wc.hInstance = GetModuleHandleA(NULL);
    wc.lpszClassName = "probe";
    RegisterClassA(&wc);
    HWND hwnd = CreateWindowExA(0, "probe", "", WS_POPUP, 0, 0, 1, 1, NULL, NULL, wc.hInstance, NULL);
    ASSERT_NE(hwnd, nullptr);
    s_nPresentsAtPost = headless::Presents();
    PostMessageA(hwnd, WM_USER, 0, 0);
    PostMessageA(hwnd, WM_USER, 0, 0);
}

}  // namespace

TEST(App, NoFrameRunsWhileMessagesKeepArriving)
{
    InFreshProcess([] {
        EnterTestPictures();
        headless::Script s;
        s_nCallbacksRun = 0;
        s.AtFrame(3).Call([] {
            ++s_nCallbacksRun;
            StartProbe();
        });
        s.AtFrame(4).Call([] {
            ++s_nCallbacksRun;
            EXPECT_GE(s_nHandled, 200);
            EXPECT_EQ(s_nHandledDuringFrames, 0);
        });
        s.AtFrame(5).Hold(VK_ESCAPE);
        EXPECT_EQ(PlayScript(s), 0);
        EXPECT_GE(s_nHandled, 200);
        EXPECT_EQ(s_nCallbacksRun, 2);
    });
}

TEST(App, TheMouseCursorNeverShowsOverTheWindow)
{
    InFreshProcess([] {
        harness::FreshStart();
        EnterTestPictures();
        headless::Script s;
        s_nCallbacksRun = 0;
        s.AtFrame(2).Call([] {
            ++s_nCallbacksRun;
            EXPECT_FALSE(headless::CursorShown());
        });
        s.AtFrame(3).Deactivate();
        s.AtMs(5000).Activate();
        s.AtFrame(5).Call([] {
            ++s_nCallbacksRun;
            EXPECT_FALSE(headless::CursorShown());
        });
        s.AtFrame(5).Hold(VK_ESCAPE);
        headless::SetScript(s);
        ASSERT_TRUE(headless::CursorShown());

        EXPECT_EQ(RunWinMain(), 0);
        EXPECT_FALSE(headless::CursorShown());
        EXPECT_EQ(s_nCallbacksRun, 2);

        // Whatever showed the arrow, the window hides it again when asked (over the client area,
        // on a mouse move).
        SetCursor(LoadCursorA(NULL, IDC_ARROW));
        ASSERT_TRUE(headless::CursorShown());
        EXPECT_EQ(GameWndProc(NULL, WM_SETCURSOR, 0, LPARAM(1 | (0x0200 << 16))), TRUE);
        EXPECT_FALSE(headless::CursorShown());
    });
}

// Where the flip comes back at once (as Wine's does), the loop sleeps out the rest of the display's
// period after each frame, 60 Hz where the mode names none; where the flip itself waits for the
// display, nothing is added, also where it lets a single frame through at once. The frames and the
// game's clock are the same either way.
TEST(App, AFlipThatDoesNotWaitIsPacedToTheDisplayAndOneThatWaitsIsNot)
{
    struct Case {
        const char* name;
        uint32_t hz, flipWaitMs;
        bool sleeps;
        uint32_t periodMs, atOnceEvery = 0;
    };
    const Case kCases[] = {
        {"a flip that does not wait, 60 Hz", 60, 0, true, 16},
        {"a flip that does not wait, no rate said", 0, 0, true, 16},
        {"a flip that does not wait, 100 Hz", 100, 0, true, 10},
        {"a flip that waits for a 60 Hz display", 60, 17, false, 16},
        {"a flip that waits, and catches up at once now and then", 60, 17, false, 16, 5},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        InFreshProcess([&c] {
            EnterTestPictures();
            FreshStart();
            headless::SetRefreshRate(c.hz);
            headless::SetPresentWait(c.flipWaitMs, c.atOnceEvery);
            headless::Script s;
            s.AtFrame(40).Hold(VK_ESCAPE);
            headless::SetScript(s);
            EXPECT_EQ(RunWinMain(), 0);
            const auto& frames = headless::Frames();
            ASSERT_GE(frames.size(), 40u);
            for (size_t i = 1; i < 40; ++i) EXPECT_EQ(frames[i].tick - frames[i - 1].tick, 16u) << "frame " << i;
            if (!c.sleeps) {
                EXPECT_EQ(headless::Sleeps(), 0u);
                return;
            }
            // A frame that took long on a busy machine is not slept after: most frames are.
            EXPECT_GE(headless::Sleeps(), 30u);
            EXPECT_LE(headless::Sleeps(), 41u) << "once a frame at most";
            EXPECT_LE(headless::SleptMs(), headless::Sleeps() * c.periodMs) << "never more than a period";
            EXPECT_GE(headless::SleptMs(), headless::Sleeps() * (c.periodMs / 4)) << "the rest of the period";
        });
    }
}
