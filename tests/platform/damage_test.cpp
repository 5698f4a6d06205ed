// What core hands the backend at each flip: nothing when the frame is the one shown before, the
// band of rows that differ, or all of it when the palette, the mode or the surfaces' memory changed.
#include <windows.h>
#include <ddraw.h>

#include "core/damage.h"
#include "headless/headless.h"
#include "support/direct_draw.h"
#include "support/fresh_start.h"
#include "support/game_harness.h"

#include "render/text.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

// Found by argument lookup, for the expectations' messages.
namespace plat::backend {
inline bool operator==(Rows a, Rows b) { return (a.Empty() && b.Empty()) || (a.top == b.top && a.bottom == b.bottom); }
inline std::ostream& operator<<(std::ostream& os, Rows r) { return os << "[" << r.top << ", " << r.bottom << ")"; }
}  // namespace plat::backend

namespace {

using plat::backend::Rows;

constexpr int kW = 640;
constexpr int kH = 480;
constexpr Rows kWhole{0, kH};


std::array<PALETTEENTRY, 256> Grey()
{
    std::array<PALETTEENTRY, 256> p{};
    for (int i = 0; i < 256; ++i) p[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
    return p;
}

std::vector<uint8_t> Picture()
{
    std::vector<uint8_t> v(kW * kH);
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<uint8_t>(i * 13 / 7);
    return v;
}

// Straight on the comparison: bands for changes at chosen places, rows padded past the width.
TEST(ChangedRows, BandsHoldEveryChangedRowAndOnlyThose)
{
    struct Case { std::vector<int> rows; Rows want; };
    const Case cases[] = {
        {{}, {}},
        {{300}, {300, 301}},
        {{0}, {0, 1}},
        {{479}, {479, 480}},
        {{10, 20}, {10, 21}},
        {{0, 479}, kWhole},
    };
    constexpr int kPitch = kW + 8;
    const auto palette = Grey();
    for (const Case& c : cases) {
        plat::ForgetPresented();
        std::vector<uint8_t> frame(kPitch * kH);
        for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i % 251);
        ASSERT_EQ(plat::ChangedRows(frame, kPitch, kW, kH, palette), kWhole) << "the first frame goes whole";
        // The padding past the width is never shown, so it never counts.
        for (int y = 0; y < kH; ++y) frame[static_cast<size_t>(y * kPitch + kW + 3)] ^= 0xFF;
        for (int y : c.rows) frame[static_cast<size_t>(y * kPitch + 123)] ^= 0x5A;
        EXPECT_EQ(plat::ChangedRows(frame, kPitch, kW, kH, palette), c.want) << c.rows.size() << " rows changed";
        EXPECT_TRUE(plat::ChangedRows(frame, kPitch, kW, kH, palette).Empty()) << "the same frame again";
    }
}

TEST(ChangedRows, ASizeChangeOrAFrameTooShortGoesWhole)
{
    const auto palette = Grey();
    std::vector<uint8_t> frame(kW * kH, 7);
    plat::ForgetPresented();
    plat::ChangedRows(frame, kW, kW, kH, palette);
    EXPECT_EQ(plat::ChangedRows(frame, 320, 320, 240, palette), (Rows{0, 240}));
    // Fewer bytes than the rows need: not read past, and shown whole.
    EXPECT_EQ(plat::ChangedRows(std::span(frame).first(1000), kW, kW, kH, palette), kWhole);
    EXPECT_EQ(plat::ChangedRows(frame, kW, kW, kH, palette), kWhole);
}

// The same through DirectDraw, the way the game flips: each frame drawn whole into the back buffer.
class FlipBands : public ::testing::Test {
protected:
    void SetUp() override
    {
        harness::FreshStart();
        dd = harness::NewDirectDraw4();
        ASSERT_NE(dd, nullptr);
        ASSERT_EQ(harness::TakeDisplay(dd, "damage-test", &front, &back), DD_OK);
        entries = Grey();
        ASSERT_EQ(dd->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries.data(), &palette, NULL), DD_OK);
        ASSERT_EQ(front->SetPalette(palette), DD_OK);
    }

    void TearDown() override
    {
        if (dd) dd->Release();
        harness::FreshStart();
    }

    // Draws `picture` into the back buffer and flips; what the backend was told changed.
    Rows Show(const std::vector<uint8_t>& picture)
    {
        DDSURFACEDESC2 d = {};
        d.dwSize = sizeof(d);
        EXPECT_EQ(back->Lock(NULL, &d, DDLOCK_WAIT, NULL), DD_OK);
        for (int y = 0; y < kH; ++y)
            std::memcpy(static_cast<uint8_t*>(d.lpSurface) + y * d.lPitch, picture.data() + y * kW, kW);
        back->Unlock(NULL);
        EXPECT_EQ(front->Flip(NULL, DDFLIP_WAIT), DD_OK);
        if (headless::Frames().empty()) return {-1, -1};
        return headless::Frames().back().changed;
    }

    LPDIRECTDRAW4 dd = nullptr;
    LPDIRECTDRAWSURFACE4 front = nullptr, back = nullptr;
    LPDIRECTDRAWPALETTE palette = nullptr;
    std::array<PALETTEENTRY, 256> entries{};
};

TEST_F(FlipBands, SameFrameNothingOnePixelItsRowPaletteAll)
{
    std::vector<uint8_t> picture = Picture();
    EXPECT_EQ(Show(picture), kWhole) << "the first frame after the mode set";
    EXPECT_TRUE(Show(picture).Empty()) << "the same frame again";
    EXPECT_TRUE(Show(picture).Empty()) << "and again, from the other buffer";

    picture[300 * kW + 200] ^= 1;
    const Rows one = Show(picture);
    EXPECT_LE(one.top, 300);
    EXPECT_GT(one.bottom, 300);
    EXPECT_GE(one.top, 290) << "rows far from the change are left out";
    EXPECT_LE(one.bottom, 310);
    EXPECT_TRUE(Show(picture).Empty());

    entries[200].peRed ^= 0x80;
    ASSERT_EQ(palette->SetEntries(0, 0, 256, entries.data()), DD_OK);
    EXPECT_EQ(Show(picture), kWhole) << "a palette change recolours every row";
    EXPECT_TRUE(Show(picture).Empty());
}

TEST_F(FlipBands, AModeSetARestoreOrLostSurfacesShowTheNextFrameWhole)
{
    const std::vector<uint8_t> picture = Picture();
    Show(picture);
    ASSERT_TRUE(Show(picture).Empty());

    ASSERT_EQ(dd->SetDisplayMode(kW, kH, 8, 0, 0), DD_OK);
    EXPECT_EQ(Show(picture), kWhole) << "after a mode set";

    ASSERT_EQ(dd->RestoreDisplayMode(), DD_OK);
    ASSERT_EQ(dd->SetDisplayMode(kW, kH, 8, 0, 0), DD_OK);
    EXPECT_EQ(Show(picture), kWhole) << "after the mode went back and was taken again";

    headless::Script s;
    s.AtFrame(0).LoseSurfaces();
    headless::SetScript(s);
    MSG msg;
    PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE);  // runs what is due
    EXPECT_EQ(front->Flip(NULL, DDFLIP_WAIT), DDERR_SURFACELOST);
    ASSERT_EQ(front->Restore(), DD_OK);
    EXPECT_EQ(Show(picture), kWhole) << "after a restore";
    EXPECT_TRUE(Show(picture).Empty());
}

// The game's pace does not depend on whether a frame had anything new: every flip is presented,
// the clock moves by one frame each time, and the frame rate it shows counts all of them.
TEST(FlipPace, UnchangedFramesStillCountAndKeepTheClock)
{
    harness::InFreshProcess([] {
        harness::FreshStart();
        harness::EnterTestPictures();
        headless::CaptureFrames(true, 0);
        headless::Script s;
        s.AtFrame(130).Hold(VK_ESCAPE);
        headless::SetScript(s);
        EXPECT_EQ(harness::RunWinMain(), 0);

        const auto& frames = headless::Frames();
        ASSERT_GE(frames.size(), 130u);
        size_t unchanged = 0;
        for (size_t i = 1; i < 121; ++i) {
            EXPECT_EQ(frames[i].tick - frames[i - 1].tick, 16u) << "frame " << i;
            if (frames[i].changed.Empty()) {
                ++unchanged;
                EXPECT_EQ(frames[i].pixels, frames[i - 1].pixels) << "frame " << i << " was said not to change";
            }
        }
        EXPECT_GT(unchanged, 90u) << "between fall steps and frame-rate updates nothing changes";
        // One second of 16 ms frames: 62 or 63 of them, whether or not they changed.
        EXPECT_GE(g_nFlipsShown, 62);
        EXPECT_LE(g_nFlipsShown, 63);
    });
}

}  // namespace
