// A release that fails still lets go of the DC or the lock, and Restore drops any left over, so one
// failed call never leaves a surface busy for good.
#include <windows.h>
#include <ddraw.h>

#include "headless/headless.h"
#include "support/direct_draw.h"
#include "support/fresh_start.h"

#include <gtest/gtest.h>

namespace {

enum class Which { Front, Back, Picture };

// Gives each test its own DirectDraw object with a front buffer, a back buffer and a 16 by 16
// offscreen picture. The tests hold a DC or a lock on one of them, end it by a failed release or a
// Restore, then use ExpectDrawingGoesOn to show that the surfaces still work.
class ReleaseFailure : public ::testing::Test {
protected:
    void SetUp() override
    {
        harness::FreshStart();
        dd = harness::NewDirectDraw4();
        ASSERT_NE(dd, nullptr);
        ASSERT_EQ(harness::TakeDisplay(dd, "release-failure", &front, &back), DD_OK);
        DDSURFACEDESC2 d = harness::OffscreenDesc(16, 16);
        ASSERT_EQ(dd->CreateSurface(&d, &picture, NULL), DD_OK);
    }
    // Runs even when an assertion in SetUp stopped it early, so `dd` may still be null.
    void TearDown() override
    {
        if (dd) dd->Release();  // takes its surfaces with it
        harness::FreshStart();
    }

    // A copy of the picture onto the back buffer, then a flip: what every frame does.
    void ExpectDrawingGoesOn()
    {
        DDBLTFX fx = {};
        fx.dwSize = sizeof(fx);
        RECT rc = {0, 0, 16, 16};
        // Reads the picture and writes the back buffer, so a DC or lock left on either one would
        // make the copy fail.
        EXPECT_EQ(back->Blt(&rc, picture, &rc, DDBLT_WAIT, &fx), DD_OK);
        EXPECT_EQ(front->Flip(NULL, DDFLIP_WAIT), DD_OK);
    }

    LPDIRECTDRAWSURFACE4 At(Which w) const { return w == Which::Front ? front : w == Which::Back ? back : picture; }

    LPDIRECTDRAW4 dd = nullptr;
    LPDIRECTDRAWSURFACE4 front = nullptr, back = nullptr, picture = nullptr;
};

// `surface` picks the pointer through At and `subject` is the name given to ArmFault. Both must
// mean the same surface, or the fault would not strike the call under test.
struct Held {
    const char* name;
    Which surface;
    const char* subject;
};
const Held kHeld[] = {
    {"back buffer", Which::Back, "backbuffer"},
    {"picture", Which::Picture, "offscreen1"},
};

}  // namespace

TEST_F(ReleaseFailure, AReleaseDCMadeToFailReportsItAndStillLetsGo)
{
    for (const Held& c : kHeld) {
        SCOPED_TRACE(c.name);
        LPDIRECTDRAWSURFACE4 s = At(c.surface);
        HDC dc = nullptr;
        ASSERT_EQ(s->GetDC(&dc), DD_OK);
        // Armed only once the DC is held. The fault strikes a single release: the second call
        // reports DDERR_NODC, not DDERR_GENERIC again.
        plat::ArmFault({"ReleaseDC", c.subject, DDERR_GENERIC, 0, 1});
        EXPECT_EQ(s->ReleaseDC(dc), DDERR_GENERIC);
        EXPECT_EQ(s->ReleaseDC(dc), DDERR_NODC) << "already let go";
        EXPECT_FALSE(TextOutA(dc, 0, 0, "1", 1)) << "the DC let go draws no more";
        ExpectDrawingGoesOn();
        // A new DC can be had and released normally, which also leaves the surface free for the
        // next case, as the loop shares one set of surfaces.
        ASSERT_EQ(s->GetDC(&dc), DD_OK);
        EXPECT_EQ(s->ReleaseDC(dc), DD_OK);
    }
}

TEST_F(ReleaseFailure, AnUnlockMadeToFailReportsItAndStillLetsGo)
{
    for (const Held& c : kHeld) {
        SCOPED_TRACE(c.name);
        LPDIRECTDRAWSURFACE4 s = At(c.surface);
        DDSURFACEDESC2 d = {};
        // DirectDraw checks dwSize, so it must be set before Lock is called.
        d.dwSize = sizeof(d);
        ASSERT_EQ(s->Lock(NULL, &d, 0, NULL), DD_OK);
        plat::ArmFault({"Unlock", c.subject, DDERR_GENERIC, 0, 1});
        EXPECT_EQ(s->Unlock(NULL), DDERR_GENERIC);
        // The error changes from the armed one to DDERR_NOTLOCKED, which shows that the failed
        // call had already ended the lock.
        EXPECT_EQ(s->Unlock(NULL), DDERR_NOTLOCKED) << "already let go";
        ExpectDrawingGoesOn();
        ASSERT_EQ(s->Lock(NULL, &d, 0, NULL), DD_OK);
        EXPECT_EQ(s->Unlock(NULL), DD_OK);
    }
}

TEST_F(ReleaseFailure, RestoreDropsADCOrLockLeftOver)
{
    // The primary's Restore brings its back buffer back, leftovers included.
    const struct { const char* name; Which held, restored; bool lock; } kCases[] = {
        {"locked picture", Which::Picture, Which::Picture, true},
        {"picture with a DC", Which::Picture, Which::Picture, false},
        {"locked back buffer", Which::Back, Which::Front, true},
        {"back buffer with a DC", Which::Back, Which::Front, false},
    };
    // `held` gets the leftover and `restored` gets the Restore call. They differ for the back
    // buffer, which is reached through the front.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        LPDIRECTDRAWSURFACE4 s = At(c.held);
        DDSURFACEDESC2 d = {};
        d.dwSize = sizeof(d);
        HDC dc = nullptr;
        ASSERT_EQ(c.lock ? s->Lock(NULL, &d, 0, NULL) : s->GetDC(&dc), DD_OK);
        // Not lost: Restore has nothing to bring back but the leftover.
        EXPECT_EQ(At(c.restored)->Restore(), DD_OK);
        // In the lock cases `dc` is still null, and drawing on it would fail whatever Restore did.
        if (!c.lock) {
            EXPECT_FALSE(TextOutA(dc, 0, 0, "1", 1)) << "the DC let go draws no more";
        }
        ExpectDrawingGoesOn();
        // Both kinds of access are tried whichever was left over. The lock ends before the DC is
        // asked for, because a surface cannot give out a DC while it is locked.
        ASSERT_EQ(s->Lock(NULL, &d, 0, NULL), DD_OK);
        EXPECT_EQ(s->Unlock(NULL), DD_OK);
        ASSERT_EQ(s->GetDC(&dc), DD_OK);
        EXPECT_EQ(s->ReleaseDC(dc), DD_OK);
    }
}
