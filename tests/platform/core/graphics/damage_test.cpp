// What core hands the backend at each flip: nothing when the frame is the one shown before, the
// band of rows that differ, or all of it when the palette, the mode or the surfaces' memory changed.
#include <windows.h>
#include <ddraw.h>

#include "core/graphics/damage.h"
#include "headless/headless.h"
#include "support/direct_draw.h"
#include "support/fresh_start.h"
#include "support/scratch.h"
#include "support/game_harness.h"

#include "game/game.h"
#include "render/text.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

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

// What the rows' tags say changed at a flip holds every row that a comparison with the frame shown
// before finds changed, however the frame was drawn: blits whole, in parts, stretched and within
// one surface, on the back buffer, the front and off-screen surfaces drawn from later, through
// device contexts and through locks, with palette changes now and then.
class TrackedBands : public FlipBands {
protected:
    void SetUp() override
    {
        FlipBands::SetUp();
        for (auto [w, h] : {std::pair{kW, kH}, {kW, kH}, {16, 16}, {97, 33}, {kW + 61, 40}}) {
            DDSURFACEDESC2 d = harness::OffscreenDesc(DWORD(w), DWORD(h));
            LPDIRECTDRAWSURFACE4 s = nullptr;
            ASSERT_EQ(dd->CreateSurface(&d, &s, NULL), DD_OK);
            surfaces.push_back(s);
        }
        surfaces.push_back(back);
        surfaces.push_back(front);
        for (LPDIRECTDRAWSURFACE4 s : surfaces) Scribble(s, 0, Height(s), 1.0);
    }

    static int Width(LPDIRECTDRAWSURFACE4 s) { return Desc(s).dwWidth; }
    static int Height(LPDIRECTDRAWSURFACE4 s) { return Desc(s).dwHeight; }
    static DDSURFACEDESC2 Desc(LPDIRECTDRAWSURFACE4 s)
    {
        DDSURFACEDESC2 d = {};
        d.dwSize = sizeof(d);
        s->GetSurfaceDesc(&d);
        return d;
    }

    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }
    int Between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); }
    LPDIRECTDRAWSURFACE4 AnySurface() { return surfaces[static_cast<size_t>(Pick(int(surfaces.size())))]; }

    // Some rectangle over a surface of w x h, now and then reaching past its edges.
    RECT Rect(int w, int h, bool mayStickOut)
    {
        const int m = mayStickOut ? 20 : 0;
        const int l = Between(-m, w - 1), t = Between(-m, h - 1);
        return {l, t, std::min(l + Between(1, w), w + m), std::min(t + Between(1, h / 3 + 1), h + m)};
    }

    // Writes random bytes into rows [top, bottom) through a lock, a share of the rows only.
    void Scribble(LPDIRECTDRAWSURFACE4 s, int top, int bottom, double share)
    {
        RECT r{0, top, Width(s), bottom};
        DDSURFACEDESC2 d = {};
        d.dwSize = sizeof(d);
        if (s->Lock(&r, &d, DDLOCK_WAIT, NULL) != DD_OK) return;
        auto* bits = static_cast<uint8_t*>(d.lpSurface);
        for (int y = 0; y < bottom - top; ++y)
            if (std::bernoulli_distribution(share)(random))
                bits[y * d.lPitch + Pick(Width(s))] = static_cast<uint8_t>(Pick(256));
        s->Unlock(&r);
    }

    void RandomBlt()
    {
        LPDIRECTDRAWSURFACE4 dst = AnySurface(), src = Pick(4) == 0 ? dst : AnySurface();
        const int dw = Width(dst), dh = Height(dst), sw = Width(src), sh = Height(src);
        RECT s = Rect(sw, sh, false);
        RECT d = s;
        switch (Pick(5)) {
        case 0: d = {0, 0, dw, dh}, s = {0, 0, sw, sh}; break;                 // whole on whole
        case 1: d = Rect(dw, dh, dst == back); break;                           // stretched
        case 2: {                                                               // a slice of a wider row
            src = surfaces[4];
            const int x = Between(0, 61), y = Between(0, 3), h = Between(1, 4), to = 300 + y;  // one place per row
            s = {x, y, x + kW, y + h};
            d = {0, to, kW, to + h};
            dst = back;
            break;
        }
        default: {                                                              // same size, moved
            const int x = Between(-5, dw - 1), y = Between(-5, dh - 1);
            d = {x, y, x + (s.right - s.left), y + (s.bottom - s.top)};
        }
        }
        dst->Blt(&d, src, &s, DDBLT_WAIT, NULL);  // refused when out of bounds without a clipper: fine
    }

    void RandomDC()
    {
        LPDIRECTDRAWSURFACE4 s = AnySurface();
        HDC dc = nullptr;
        if (s->GetDC(&dc) != DD_OK) return;
        for (int n = Between(1, 3); n > 0; --n) {
            switch (Pick(3)) {
            case 0: {
                const std::string text = std::to_string(Pick(Pick(2) ? 100 : 1000000));
                SetBkMode(dc, Pick(2) ? OPAQUE : TRANSPARENT);
                SetTextColor(dc, RGB(Pick(256), Pick(256), Pick(256)));
                TextOutA(dc, Between(-10, Width(s)), Between(-10, Height(s)), text.c_str(), int(text.size()));
                break;
            }
            case 1:
                SetPixel(dc, Between(-2, Width(s)), Between(-2, Height(s)), RGB(Pick(256), Pick(256), Pick(256)));
                break;
            default: {
                LPDIRECTDRAWSURFACE4 from = AnySurface();
                HDC src = nullptr;
                if (from == s || from->GetDC(&src) != DD_OK) break;
                const RECT d = Rect(Width(s), Height(s), true), f = Rect(Width(from), Height(from), false);
                StretchBlt(dc, d.left, d.top, d.right - d.left, (d.bottom - d.top) * (Pick(2) ? 1 : -1), src, f.left,
                           f.top, f.right - f.left, f.bottom - f.top, SRCCOPY);
                from->ReleaseDC(src);
            }
            }
        }
        s->ReleaseDC(dc);
    }

    // A frame drawn as the game draws one: the cached board whole, a block, a number.
    // Mostly the same frame as before: the block moves, or the number changes, now and then.
    void GameLikeFrame()
    {
        if (Pick(5) == 0) blockRow = Pick(16);
        if (Pick(5) == 0) number = Pick(100);
        back->Blt(NULL, surfaces[0], NULL, DDBLT_WAIT, NULL);
        RECT at{200, 70 + 16 * blockRow, 216, 86 + 16 * blockRow};
        back->Blt(&at, surfaces[2], NULL, DDBLT_WAIT, NULL);
        HDC dc = nullptr;
        if (back->GetDC(&dc) != DD_OK) return;
        const std::string text = std::to_string(number);
        TextOutA(dc, 30, 30, text.c_str(), int(text.size()));
        back->ReleaseDC(dc);
    }
    int blockRow = 0, number = 60;

    // Flips, and holds the band core handed on to the band a comparison finds.
    void FlipAndCheck(int step)
    {
        ASSERT_EQ(front->Flip(NULL, DDFLIP_WAIT), DD_OK);
        const headless::Frame& f = headless::Frames().back();
        const Rows compared = plat::ChangedRows(f.pixels, f.width, f.width, f.height, f.palette);
        const Rows columns = ChangedColumns(f);
        ++flips;
        if (f.changed.Empty()) ++trackedEmpty;
        if (compared.Empty()) return;
        ++comparedChanged;
        ASSERT_LE(f.changed.top, compared.top) << "step " << step << ": a changed row above the band";
        ASSERT_GE(f.changed.bottom, compared.bottom) << "step " << step << ": a changed row below the band";
        ASSERT_LE(f.changed.left, columns.left) << "step " << step << ": a changed column left of the band";
        ASSERT_GE(f.changed.right, columns.right) << "step " << step << ": a changed column right of the band";
        narrowed += f.changed.right < Rows::kAllColumns || f.changed.left > 0;
    }

    // The first and one past the last column in which the frame differs from the one before,
    // pixel by pixel; all of them for the first frame or a new palette. Keeps the frame.
    Rows ChangedColumns(const headless::Frame& f)
    {
        Rows r{0, f.height, 0, Rows::kAllColumns};
        if (previous.size() == f.pixels.size() && std::memcmp(previousPalette.data(), f.palette.data(), sizeof previousPalette) == 0) {
            r.left = f.width;
            r.right = 0;
            for (int y = 0; y < f.height; ++y)
                for (int x = 0; x < f.width; ++x) {
                    const size_t i = size_t(y) * size_t(f.width) + size_t(x);
                    if (f.pixels[i] == previous[i]) continue;
                    r.left = std::min(r.left, x);
                    r.right = std::max(r.right, x + 1);
                }
        }
        previous = f.pixels;
        previousPalette = f.palette;
        return r;
    }
    std::vector<uint8_t> previous;
    std::array<PALETTEENTRY, 256> previousPalette{};

    std::mt19937 random{20};
    std::vector<LPDIRECTDRAWSURFACE4> surfaces;
    int flips = 0, trackedEmpty = 0, comparedChanged = 0, narrowed = 0;
};

TEST_F(TrackedBands, HoldEveryRowAComparisonFindsChangedOverARandomSoak)
{
    // A clipper on the back buffer, as the game has: blits reaching past its edges are cut, not refused.
    LPDIRECTDRAWCLIPPER clipper = nullptr;
    ASSERT_EQ(dd->CreateClipper(0, &clipper, NULL), DD_OK);
    HWND hwnd = CreateWindowExA(0, "damage-test", "", WS_POPUP, 0, 0, kW, kH, NULL, NULL, NULL, NULL);
    ASSERT_EQ(clipper->SetHWnd(0, hwnd), DD_OK);
    ASSERT_EQ(back->SetClipper(clipper), DD_OK);
    clipper->Release();
    for (int step = 0; step < 6000; ++step) {
        switch (Pick(12)) {
        case 0: case 1: case 2: case 3: RandomBlt(); break;
        case 4: case 5: RandomDC(); break;
        case 6: {
            LPDIRECTDRAWSURFACE4 s = AnySurface();
            const int top = Between(0, Height(s) - 1);
            Scribble(s, top, Between(top + 1, Height(s)), Pick(3) ? 0.0 : 0.2);  // often a lock that writes nothing
            break;
        }
        case 7:
            if (Pick(40) == 0) {
                entries[static_cast<size_t>(Pick(256))].peGreen ^= 0x40;
                ASSERT_EQ(palette->SetEntries(0, 0, 256, entries.data()), DD_OK);
            }
            break;
        case 8:
            for (int n = Between(2, 12); n > 0 && !HasFatalFailure(); --n) {
                GameLikeFrame();
                FlipAndCheck(step);
            }
            break;
        default: FlipAndCheck(step); break;
        }
        if (HasFatalFailure()) return;
    }
    // The soak must have seen both kinds of flip for the check to mean anything.
    EXPECT_GT(comparedChanged, 300);
    EXPECT_GT(flips - comparedChanged, 100);
    EXPECT_GT(trackedEmpty, 50) << "flips that changed nothing are known as such";
    EXPECT_GT(narrowed, 100) << "bands narrower than the frame are handed on as such";
}

// Writes kept waiting and dropped when a frame is composed again as it was give, flip for flip,
// the frames that writes carried out at once give: the same soak, once each way, with every way
// of drawing (texts too long to keep, opaque text boxes, pixels read back, lost surfaces) and
// runs of game-like frames, in which the same composition comes back again and again. Either way
// the band handed on holds every row a comparison finds changed.
class KeptWrites : public TrackedBands {
protected:
    struct Run {
        std::vector<uint64_t> frames;  // a hash of each presented frame
        std::vector<std::vector<uint8_t>> surfaces;  // every surface at the end
        plat::SurfaceWriteCounts counts;
    };

    static uint64_t Hash(std::span<const uint8_t> bytes)
    {
        return std::hash<std::string_view>{}({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    }

    void Flip(Run& run)
    {
        ASSERT_EQ(front->Flip(NULL, DDFLIP_WAIT), DD_OK);
        const headless::Frame& f = headless::Frames().back();
        run.frames.push_back(Hash(f.pixels));
        const Rows compared = plat::ChangedRows(f.pixels, f.width, f.width, f.height, f.palette);
        const Rows columns = ChangedColumns(f);
        if (compared.Empty()) return;
        ASSERT_LE(f.changed.top, compared.top) << "flip " << run.frames.size() << ": a changed row above the band";
        ASSERT_GE(f.changed.bottom, compared.bottom) << "flip " << run.frames.size() << ": a changed row below the band";
        ASSERT_LE(f.changed.left, columns.left) << "flip " << run.frames.size() << ": a changed column left of the band";
        ASSERT_GE(f.changed.right, columns.right) << "flip " << run.frames.size() << ": a changed column right of the band";
    }

    void MoreDC()
    {
        LPDIRECTDRAWSURFACE4 s = AnySurface();
        HDC dc = nullptr;
        if (s->GetDC(&dc) != DD_OK) return;
        switch (Pick(3)) {
        case 0: {
            const std::string text(size_t(Between(60, 90)), char('A' + Pick(26)));
            TextOutA(dc, Between(-20, 40), Between(-10, Height(s)), text.c_str(), int(text.size()));
            break;
        }
        case 1: {
            const RECT box = Rect(Width(s), Height(s), true);
            ExtTextOutA(dc, box.left, box.top, ETO_OPAQUE, &box, "42", 2, NULL);
            break;
        }
        default: {
            const COLORREF c = GetPixel(dc, Pick(Width(s)), Pick(Height(s)));
            SetPixel(dc, Pick(Width(s)), Pick(Height(s)), c ^ 0x00808080);
        }
        }
        s->ReleaseDC(dc);
    }

    Run Soak(bool keep)
    {
        plat::KeepSurfaceWrites(keep);
        random.seed(32);
        blockRow = 0;
        number = 60;
        Run run;
        for (int step = 0; step < 4000 && !HasFatalFailure(); ++step) {
            switch (Pick(14)) {
            case 0: case 1: case 2: RandomBlt(); break;
            case 3: RandomDC(); break;
            case 4: MoreDC(); break;
            case 5: {
                LPDIRECTDRAWSURFACE4 s = AnySurface();
                const int top = Between(0, Height(s) - 1);
                Scribble(s, top, Between(top + 1, Height(s)), Pick(3) ? 0.0 : 0.2);
                break;
            }
            case 6:
                if (Pick(60) == 0) {
                    plat::LoseSurfaces();
                    for (LPDIRECTDRAWSURFACE4 s : surfaces) s->Restore();
                }
                break;
            case 7: case 8: case 9:
                for (int n = Between(2, 12); n > 0 && !HasFatalFailure(); --n) {
                    GameLikeFrame();
                    Flip(run);
                }
                break;
            default: Flip(run); break;
            }
        }
        for (LPDIRECTDRAWSURFACE4 s : surfaces) {
            DDSURFACEDESC2 d = {};
            d.dwSize = sizeof(d);
            std::vector<uint8_t> bytes;
            if (s->Lock(NULL, &d, DDLOCK_WAIT, NULL) == DD_OK) {
                for (int y = 0; y < Height(s); ++y) {
                    const auto* row = static_cast<const uint8_t*>(d.lpSurface) + y * d.lPitch;
                    bytes.insert(bytes.end(), row, row + Width(s));
                }
                s->Unlock(NULL);
            }
            run.surfaces.push_back(std::move(bytes));
        }
        run.counts = plat::CountSurfaceWrites();
        return run;
    }
};

TEST_F(KeptWrites, GiveTheFramesThatWritesCarriedOutAtOnceGive)
{
    const Run kept = Soak(true);
    ASSERT_FALSE(HasFatalFailure());
    TearDown();
    surfaces.clear();
    random.seed(20);
    SetUp();
    const Run direct = Soak(false);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(kept.frames.size(), direct.frames.size());
    for (size_t i = 0; i < kept.frames.size(); ++i) ASSERT_EQ(kept.frames[i], direct.frames[i]) << "flip " << i;
    for (size_t i = 0; i < kept.surfaces.size(); ++i) EXPECT_EQ(kept.surfaces[i], direct.surfaces[i]) << "surface " << i;
    EXPECT_EQ(direct.counts.foundDone, 0u);
    EXPECT_GT(kept.counts.foundDone, 300u) << "game-like frames were recognised";
    EXPECT_LT(kept.counts.carriedOut, direct.counts.carriedOut);
}

// On the game's own frames the tags give exactly the band a comparison with the frame before finds:
// a game played with every key for a minute of its time, to the end of a game and into the next.
TEST(TrackedBandsInPlay, AreTheBandsAComparisonFinds)
{
    harness::InFreshProcess([] {
        harness::FreshStart();
        harness::EnterTestPictures();
        headless::CaptureFrames(true, 2);
        constexpr int kFrames = 4000;
        const int keys[] = {VK_LEFT, VK_RIGHT, VK_UP, VK_SPACE, 'A', VK_LEFT, 'R'};
        int checked = 0, changed = 0;
        auto check = [&] {
            const auto& log = headless::Frames();
            if (log.size() < 2 || log[1].index != log[0].index + 1) return;
            const headless::Frame &was = log[0], &now = log[1];
            Rows band;
            if (std::memcmp(was.palette.data(), now.palette.data(), sizeof was.palette) != 0) {
                band = {0, now.height};
            } else {
                const auto row = [&](int y) {
                    return std::memcmp(&was.pixels[size_t(y) * kW], &now.pixels[size_t(y) * kW], kW) != 0;
                };
                int top = 0, bottom = now.height;
                while (top < bottom && !row(top)) ++top;
                while (bottom > top && !row(bottom - 1)) --bottom;
                band = {top, bottom};
            }
            EXPECT_EQ(now.changed, band) << "frame " << now.index;
            ++checked;
            changed += !band.Empty();
        };
        headless::Script s;
        for (int f = 1; f < kFrames; ++f) {
            s.AtFrame(f).Call(check);
            // A key pressed for a while every 40 frames; R, a new game, once in a long while.
            if (f % 40 == 0) s.AtFrame(f).Hold(keys[(f / 40) % (f % 1600 == 0 ? 7 : 6)]);
            if (f % 40 == 25) s.AtFrame(f).Release(keys[(f / 40) % (f % 1600 == 25 ? 7 : 6)]);
        }
        s.AtFrame(kFrames).Hold(VK_ESCAPE);
        headless::SetScript(s);
        EXPECT_EQ(harness::RunWinMain(), 0);
        EXPECT_GT(checked, kFrames * 9 / 10);
        EXPECT_GT(changed, 100) << "pieces moved and rows went";
    });
}

// The game's frames, with its writes kept waiting and with each one carried out at once, are the
// same frames; a frame composed as the one before last, which the back buffer holds, writes no pixel.
TEST(KeptWritesInPlay, ChangeNoFrameAndDrawNothingTwice)
{
    struct Frame {
        uint64_t pixels = 0;  // a hash
        uint64_t writes = 0;  // carried out since the frame before
    };
    const support::ScratchFolder scratch("plomek-damage");
    const std::string file = (scratch / "frames").string();
    auto play = [&](bool keep) {
        harness::InFreshProcess([&] {
            harness::FreshStart();
            plat::KeepSurfaceWrites(keep);
            harness::EnterTestPictures();
            headless::CaptureFrames(true, 1);
            constexpr int kFrames = 1500;
            const int keys[] = {VK_LEFT, VK_UP, VK_RIGHT, VK_SPACE, 'A', VK_RIGHT};
            std::vector<Frame> frames;
            frames.reserve(kFrames);
            uint64_t before = 0;
            auto note = [&] {
                const auto& f = headless::Frames().back();
                const uint64_t h = std::hash<std::string_view>{}(
                    {reinterpret_cast<const char*>(f.pixels.data()), f.pixels.size()});
                const uint64_t now = plat::CountSurfaceWrites().carriedOut;
                frames.push_back({h, now - before});
                before = now;
            };
            headless::Script s;
            // The first pieces come from the second the game started in; from here on, the same.
            s.AtFrame(1).Call([] {
                srand(7);
                RestartGame();
                RestartGame();  // the piece that enters was the one shown next
            });
            for (int f = 2; f < kFrames; ++f) {
                s.AtFrame(f).Call(note);
                if (f % 90 == 0) s.AtFrame(f).Hold(keys[(f / 90) % 6]);
                if (f % 90 == 30) s.AtFrame(f).Release(keys[(f / 90) % 6]);
            }
            s.AtFrame(kFrames).Hold(VK_ESCAPE);
            headless::SetScript(s);
            EXPECT_EQ(harness::RunWinMain(), 0);
            FILE* out = std::fopen(file.c_str(), "wb");
            ASSERT_NE(out, nullptr);
            std::fwrite(frames.data(), sizeof(Frame), frames.size(), out);
            std::fclose(out);
        });
        std::vector<Frame> frames(2000);
        FILE* in = std::fopen(file.c_str(), "rb");
        if (!in) return std::vector<Frame>{};
        frames.resize(std::fread(frames.data(), sizeof(Frame), frames.size(), in));
        std::fclose(in);

        return frames;
    };
    const std::vector<Frame> kept = play(true), direct = play(false);
    ASSERT_GT(kept.size(), 1400u);
    ASSERT_EQ(kept.size(), direct.size());
    int again = 0, drawnAgain = 0;
    for (size_t i = 0; i < kept.size(); ++i) {
        ASSERT_EQ(kept[i].pixels, direct[i].pixels) << "frame " << i;
        // The same as the two before it: the back buffer held it already.
        if (i >= 2 && kept[i].pixels == kept[i - 1].pixels && kept[i].pixels == kept[i - 2].pixels) {
            ++again;
            drawnAgain += kept[i].writes != 0;
        }
    }
    EXPECT_GT(again, 1000);
    // After a board change the back buffer holds a frame drawn another way (from the pictures, or
    // from the cache before its rebuild): one frame more is drawn then.
    EXPECT_LT(drawnAgain, again / 10) << "of " << again << " frames composed as the one before last";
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
