/*
 * Fails display start-up at one step after another and checks that it stops there, shows one
 * message and releases what it had built. Faults are armed, or a picture removed, before StartUp
 * or WinMain runs, and the recorded calls then show how far start-up came. Most tests use a fresh
 * process because the window, the message queue and the display globals outlive a single call. The
 * rest cover a palette failure that start-up tolerates, repeated release, and the length limit of
 * the failure message.
 */
#include "display_fixture.h"

#include <string>

#include "support/game_harness.h"

using namespace dtest;
using harness::InFreshProcess;

namespace {

// Each step of start-up failing in turn, and the first operation of the step after it, which must
// never be reached.
struct StepCase {
    // The exact text expected in the message box. Two rows share one text, so the trace also names
    // the fault.
    const char* message;
    plat::Fault fault;
    const char* nextOperation;
    const char* nextSubject;
    bool picture = false;  // a picture has no code of its own to pass on
};

// Rows follow the order of start-up. The subject matters where an operation repeats: when
// clear.bmp fails, LoadImageA has already run for back.bmp, so only a call for block.bmp shows
// that start-up went too far. The background has two rows because its file and its surface can
// each fail under the same message.
const StepCase kSteps[] = {
    {"DirectDrawCreate FAILED", {"DirectDrawCreate", "", DDERR_GENERIC}, "QueryInterface", ""},
    {"QueryInterface FAILED", {"QueryInterface", "", E_NOINTERFACE}, "SetCooperativeLevel", ""},
    {"SetCooperativeLevel FAILED", {"SetCooperativeLevel", "", DDERR_NOEXCLUSIVEMODE}, "SetDisplayMode", ""},
    {"SetDisplayMode FAILED", {"SetDisplayMode", "", DDERR_INVALIDMODE}, "CreateSurface", ""},
    {"CreateSurface FAILED", {"CreateSurface", "primary", DDERR_OUTOFMEMORY}, "GetAttachedSurface", ""},
    {"GetAttachedSurface FAILED", {"GetAttachedSurface", "primary", DDERR_NOTFOUND}, "CreatePalette", ""},
    {"CreateSurface g_pDDSOne FAILED", {"CreateSurface", "offscreen1", DDERR_OUTOFMEMORY}, "LoadImageA", "back.bmp"},
    {"DDLoadBitmap FAILED", {"LoadImageA", "back.bmp", 0}, "LoadImageA", "clear.bmp", true},
    {"DDLoadBitmap FAILED", {"CreateSurface", "offscreen2", DDERR_OUTOFMEMORY}, "LoadImageA", "clear.bmp", true},
    {"DDLoadBitmap Clear FAILED", {"LoadImageA", "clear.bmp", 0}, "LoadImageA", "block.bmp", true},
    {"DDLoadBitmap Block FAILED", {"LoadImageA", "block.bmp", 0}, "LoadImageA", "gameover.bmp", true},
    {"DDLoadBitmap BackEnd FAILED", {"LoadImageA", "gameover.bmp", 0}, "CreateClipper", "", true},
    {"CreateClipper", {"CreateClipper", "", DDERR_OUTOFMEMORY}, "SetHWnd", ""},
    {"Clipper->SetHWnd FAILED", {"SetHWnd", "", DDERR_INVALIDPARAMS}, "SetClipper", ""},
    {"SetClipper FAILED", {"SetClipper", "backbuffer", DDERR_INVALIDOBJECT}, "SetColorKey", ""},
};

}  // namespace

TEST(Startup, EachFailingStepReportsOnceReleasesEverythingAndStops)
{
    for (const StepCase& c : kSteps) {
        SCOPED_TRACE(std::string(c.message) + " via " + c.fault.operation + " " + c.fault.subject);
        InFreshProcess([&c] {
            harness::FreshStart();
            harness::EnterTestPictures();
            plat::RecordCalls(true);
            plat::ArmFault(c.fault);

            const HRESULT hr = StartUp();
            EXPECT_NE(hr, DD_OK);
            // Other steps must return the fault's own code. A failed LoadImageA answers 0, which
            // as an HRESULT would read as DD_OK, so for pictures only a result other than DD_OK is
            // required.
            if (!c.picture) {
                EXPECT_EQ(hr, HRESULT(c.fault.result));
            }

            ASSERT_EQ(headless::MessageBoxes().size(), 1u);
            EXPECT_EQ(headless::MessageBoxes()[0].text, c.message);
            EXPECT_EQ(headless::MessageBoxes()[0].caption, harness::kTitleUtf8);
            ExpectDisplayGone();
            EXPECT_FALSE(headless::WindowOpen());
            // This holds for the steps after SetDisplayMode too, where the mode had already been
            // changed.
            EXPECT_FALSE(plat::WasCalled("RestoreDisplayMode"));
            EXPECT_FALSE(plat::WasCalled(c.nextOperation, c.nextSubject)) << c.nextOperation;

            // WM_DESTROY left only the quit message behind.
            MSG msg;
            // Asserted because msg is not initialised and would be read below even if the queue
            // were empty.
            ASSERT_TRUE(PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE));
            EXPECT_EQ(msg.message, UINT(WM_QUIT));
        });
    }
}

TEST(Startup, MissingClearPictureStopsAfterBackgroundBeforeBlockAndGameOver)
{
    InFreshProcess([] {
        harness::FreshStart();
        harness::EnterTestPictures();
        // The file is really gone from the working directory, so LoadImageA fails by itself rather
        // than through an armed fault.
        ASSERT_EQ(remove("clear.bmp"), 0);
        plat::RecordCalls(true);

        EXPECT_NE(StartUp(), DD_OK);
        ASSERT_EQ(headless::MessageBoxes().size(), 1u);
        EXPECT_EQ(headless::MessageBoxes()[0].text, "DDLoadBitmap Clear FAILED");
        EXPECT_TRUE(plat::WasCalled("CreateSurface", "offscreen2"));  // back.bmp's surface
        EXPECT_TRUE(plat::WasCalled("LoadImageA", "clear.bmp"));
        EXPECT_FALSE(plat::WasCalled("LoadImageA", "block.bmp"));
        EXPECT_FALSE(plat::WasCalled("LoadImageA", "gameover.bmp"));
        // offscreen3 would be the clear picture's surface. A picture is loaded before its surface
        // is created, so a missing file leaves none behind.
        EXPECT_FALSE(plat::WasCalled("CreateSurface", "offscreen3"));
        ExpectDisplayGone();
    });
}

TEST(Startup, DisplayRefusingTheModeCreatesNoSurface)
{
    InFreshProcess([] {
        harness::FreshStart();
        harness::EnterTestPictures();
        // The refusal comes from the headless display itself, which tests that it travels up
        // through SetDisplayMode to the same message as an armed fault.
        headless::FailSetMode("no 640 x 480 x 8 here");
        plat::RecordCalls(true);

        EXPECT_NE(StartUp(), DD_OK);
        ASSERT_EQ(headless::MessageBoxes().size(), 1u);
        EXPECT_EQ(headless::MessageBoxes()[0].text, "SetDisplayMode FAILED");
        EXPECT_FALSE(plat::WasCalled("CreateSurface"));
        EXPECT_FALSE(headless::ModeSet());
        ExpectDisplayGone();
    });
}

TEST(Startup, FailureThroughWinMainShowsOneBoxRunsNoFrameAndExitsWithZero)
{
    InFreshProcess([] {
        harness::FreshStart();
        harness::EnterTestPictures();
        plat::ArmFault({"LoadImageA", "gameover.bmp", 0});

        // WinMain returns 0 even when start-up fails, so the exit code says nothing; the message
        // box and the absence of presented frames are the evidence.
        EXPECT_EQ(harness::RunWinMain(), 0);
        ASSERT_EQ(headless::MessageBoxes().size(), 1u);
        EXPECT_EQ(headless::MessageBoxes()[0].text, "DDLoadBitmap BackEnd FAILED");
        EXPECT_EQ(headless::Presents(), 0u);
        ExpectDisplayGone();
    });
}

TEST(Startup, PaletteThatCannotBeMadeIsNoFailure)
{
    InFreshProcess([] {
        harness::FreshStart();
        harness::EnterTestPictures();
        plat::ArmFault({"CreatePalette", "", DDERR_OUTOFMEMORY});

        EXPECT_EQ(StartUp(), DD_OK);
        EXPECT_TRUE(headless::MessageBoxes().empty());
        EXPECT_EQ(g_pDDPalette, nullptr);
        // The game-over picture and the clipper are made after the palette step, so finding them
        // shows that start-up carried on to its later steps.
        EXPECT_NE(g_pDDSBackEnd, nullptr);
        EXPECT_NE(g_pClipper, nullptr);
    });
}

TEST(Startup, ReleaseDisplayBeforeSetUpAndTwiceIsHarmless)
{
    InFreshProcess([] {
        harness::FreshStart();
        harness::EnterTestPictures();
        // Nothing has been created yet, so every display pointer is still null here.
        ReleaseDisplay();
        ExpectDisplayGone();

        ASSERT_EQ(StartUp(), DD_OK);
        ReleaseDisplay();
        ExpectDisplayGone();
        // The first release must have cleared the pointers as well as released the objects, or
        // this call would release them again.
        ReleaseDisplay();
        ExpectDisplayGone();
    });
}

TEST(Startup, FailStartupCutsALongMessageToTheBuffer)
{
    struct Case { size_t length; size_t shown; };
    // The lengths sit on both sides of the limit: 127 characters fit whole, while 128 lose one
    // because the last place goes to the terminating null.
    const Case kCases[] = {{30, 30}, {127, 127}, {128, 127}, {1000, 127}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.length);
        // These rounds share one process, so each must start afresh; otherwise the boxes would add
        // up and the check for exactly one would fail in the second round.
        harness::FreshStart();
        const std::string text(c.length, 'x');
        // The code passed in comes back unchanged, which lets a failing step return the result of
        // this call directly.
        EXPECT_EQ(FailStartup(NULL, DDERR_GENERIC, "%s", text.c_str()), DDERR_GENERIC);
        ASSERT_EQ(headless::MessageBoxes().size(), 1u);
        EXPECT_EQ(headless::MessageBoxes()[0].text, std::string(c.shown, 'x'));
    }
    // Expanded by a directive rather than by a long argument.
    harness::FreshStart();
    // The width of 500 turns 7 into 499 zeros and a 7. The cut keeps the first 127 characters, all
    // zeros, so the limit must apply to the formatted text and not to the arguments.
    FailStartup(NULL, E_FAIL, "%0500d", 7);
    ASSERT_EQ(headless::MessageBoxes().size(), 1u);
    EXPECT_EQ(headless::MessageBoxes()[0].text, std::string(127, '0'));
}
