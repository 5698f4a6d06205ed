// DirectDraw of the layer, driven the way the game drives it, on small surfaces whose pixels all
// differ so that a copy from the wrong place shows.
#include <windows.h>
#include <ddraw.h>

#include "core/graphics/colour_match.h"
#include "core/graphics/gdi.h"
#include "core/testing/testing.h"
#include "headless/headless.h"
#include "support/direct_draw.h"
#include "support/fresh_start.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// A live window of the layer's, as DirectDraw asks for one.
HWND LiveWindow()
{
    // Several tests open more than one window, so this class gets registered repeatedly. The
    // result is ignored because a later registration under the same name has nothing to add.
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "ddraw-test";
    RegisterClassA(&wc);
    return CreateWindowExA(0, "ddraw-test", "", WS_POPUP, 0, 0, 640, 480, NULL, NULL, NULL, NULL);
}

// A picture of a surface: one value per pixel, row by row.
struct Pixels {
    // Holds width * height values, with pixel (x, y) at index y * width + x. The lookup does no
    // range check, so callers stay within the size of the surface they created.
    int width = 0, height = 0;
    std::vector<uint32_t> v;
    uint32_t at(int x, int y) const { return v[static_cast<size_t>(y * width + x)]; }
};

// Locks the surface and copies it out pixel by pixel, so the picture stays valid after the unlock
// and after later blits. A failed lock gives an empty picture of size 0 x 0. The surface must not
// be locked or lent to a device context at the time, or the lock is refused as busy.
Pixels ReadPixels(LPDIRECTDRAWSURFACE4 s)
{
    DDSURFACEDESC2 d = {};
    d.dwSize = sizeof(d);
    Pixels p;
    if (s->Lock(NULL, &d, DDLOCK_WAIT, NULL) != DD_OK) return p;
    p.width = static_cast<int>(d.dwWidth);
    p.height = static_cast<int>(d.dwHeight);
    const int bytes = static_cast<int>(d.ddpfPixelFormat.dwRGBBitCount / 8);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            // Starts at zero because the copy below writes just the low bytes: one byte for an
            // 8-bit surface, four for a 32-bit one. An 8-bit pixel 0xEE therefore reads back as
            // 0x000000EE.
            uint32_t value = 0;
            // Rows are lPitch bytes apart, which may be more than width * bytes, so the row offset
            // must come from the pitch.
            std::memcpy(&value, static_cast<const uint8_t*>(d.lpSurface) + y * d.lPitch + x * bytes, bytes);
            p.v.push_back(value);
        }
    s->Unlock(NULL);
    return p;
}

// Writes value(x, y) to each pixel through a lock, the counterpart of ReadPixels. The assertions
// return from this helper alone: the test is marked as failed, yet its body goes on after the
// call.
void FillPixels(LPDIRECTDRAWSURFACE4 s, const std::function<uint32_t(int, int)>& value)
{
    DDSURFACEDESC2 d = {};
    d.dwSize = sizeof(d);
    ASSERT_EQ(s->Lock(NULL, &d, DDLOCK_WAIT, NULL), DD_OK);
    const int bytes = static_cast<int>(d.ddpfPixelFormat.dwRGBBitCount / 8);
    for (int y = 0; y < static_cast<int>(d.dwHeight); ++y)
        for (int x = 0; x < static_cast<int>(d.dwWidth); ++x) {
            const uint32_t v = value(x, y);
            // Copies the low bytes of the value, so on an 8-bit surface whatever lies above 0xFF
            // is dropped.
            std::memcpy(static_cast<uint8_t*>(d.lpSurface) + y * d.lPitch + x * bytes, &v, bytes);
        }
    ASSERT_EQ(s->Unlock(NULL), DD_OK);
}

// Distinct in 8 bits for surfaces up to 16 wide and 16 high; the 32-bit form keeps the position readable.
uint32_t Pattern8(int x, int y) { return static_cast<uint32_t>((y * 16 + x) & 0xFF); }
// Pixel (3, 2) becomes 0x00A00203. The constant A0 keeps even pixel (0, 0) different from a
// cleared one.
uint32_t Pattern32(int x, int y) { return 0x00A00000u | static_cast<uint32_t>(y << 8 | x); }

// Gives each test a DirectDraw object of its own between two fresh starts. The fixture releases
// just that object. Surfaces, palettes and clippers that a test leaves behind go with it, which
// the ownership tests below check.
class DirectDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Tests compare absolute numbers, such as live surfaces or presented frames, and use names
        // like "offscreen1" that count from the first surface, so nothing may be left from an
        // earlier test.
        harness::FreshStart();
        dd = harness::NewDirectDraw4();
        // A fatal failure here makes the framework skip the test body but still run TearDown,
        // which is why TearDown checks for null.
        ASSERT_NE(dd, nullptr);
    }

    void TearDown() override
    {
        // Null when creation failed, or when the test released the object itself and cleared the
        // pointer.
        if (dd) dd->Release();
        harness::FreshStart();
    }

    // The game's own start: exclusive mode, 640 x 480 x 8, primary with its back buffer.
    void TakeDisplay()
    {
        // Must come before the mode change, which is refused with DDERR_NOEXCLUSIVEMODE without
        // exclusive use.
        ASSERT_EQ(dd->SetCooperativeLevel(LiveWindow(), DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
        ASSERT_EQ(dd->SetDisplayMode(640, 480, 8, 0, 0), DD_OK);
        DDSURFACEDESC2 d = harness::FlippingPrimaryDesc();
        // One call makes both surfaces of the chain; the back buffer is not created separately but
        // fetched from the primary.
        ASSERT_EQ(dd->CreateSurface(&d, &front, NULL), DD_OK);
        DDSCAPS2 caps = {DDSCAPS_BACKBUFFER, 0, 0, 0};
        // Hands out a reference of its own on the back buffer, on top of the one the chain holds.
        ASSERT_EQ(front->GetAttachedSurface(&caps, &back), DD_OK);
    }

    // The caller owns the surface and releases it, or leaves it to the DirectDraw object. The
    // check is EXPECT because ASSERT cannot be used in a function that returns a value.
    LPDIRECTDRAWSURFACE4 Offscreen(int w, int h, int bits = 8)
    {
        DDSURFACEDESC2 d = harness::OffscreenDesc(static_cast<DWORD>(w), static_cast<DWORD>(h), bits);
        LPDIRECTDRAWSURFACE4 s = nullptr;
        EXPECT_EQ(dd->CreateSurface(&d, &s, NULL), DD_OK);
        return s;
    }

    // Attaches a clipper bound to a new 640 x 480 window at the origin. Callers may ignore the
    // returned pointer; the clipper then lives until the DirectDraw object goes.
    LPDIRECTDRAWCLIPPER ClipperOn(LPDIRECTDRAWSURFACE4 s)
    {
        LPDIRECTDRAWCLIPPER c = nullptr;
        EXPECT_EQ(dd->CreateClipper(0, &c, NULL), DD_OK);
        EXPECT_EQ(c->SetHWnd(0, LiveWindow()), DD_OK);
        EXPECT_EQ(s->SetClipper(c), DD_OK);
        return c;
    }

    // A null rectangle stands for the whole surface and is passed on as NULL. The rectangles are
    // copied first because Blt takes them as non-const pointers.
    static HRESULT Blit(LPDIRECTDRAWSURFACE4 dst, const RECT* dr, LPDIRECTDRAWSURFACE4 src, const RECT* sr)
    {
        DDBLTFX fx = {};
        // Blt refuses an effects structure of the wrong size, so this must be set even though no
        // effect is used.
        fx.dwSize = sizeof(fx);
        RECT d = dr ? *dr : RECT{}, s = sr ? *sr : RECT{};
        return dst->Blt(dr ? &d : NULL, src, sr ? &s : NULL, DDBLT_WAIT, &fx);
    }

    LPDIRECTDRAW4 dd = nullptr;
    // Both stay null until TakeDisplay has run, so a test that uses them must call it first.
    LPDIRECTDRAWSURFACE4 front = nullptr;
    LPDIRECTDRAWSURFACE4 back = nullptr;
};

// ---- creation and the display mode ----

TEST_F(DirectDrawTest, TheGamesStartGivesA640x480x8FlippingChain)
{
    TakeDisplay();
    for (LPDIRECTDRAWSURFACE4 s : {front, back}) {
        DDSURFACEDESC2 d = {};
        d.dwSize = sizeof(d);
        d.dwFlags = DDSD_HEIGHT | DDSD_WIDTH;
        ASSERT_EQ(s->GetSurfaceDesc(&d), DD_OK);
        EXPECT_EQ(d.dwWidth, 640u);
        EXPECT_EQ(d.dwHeight, 480u);
        // The pitch may exceed the width, since rows can be padded; only a smaller one would be
        // wrong.
        EXPECT_GE(d.lPitch, 640);
        EXPECT_EQ(d.ddpfPixelFormat.dwSize, sizeof(DDPIXELFORMAT));
        EXPECT_EQ(d.ddpfPixelFormat.dwRGBBitCount, 8u);
        EXPECT_TRUE(d.ddpfPixelFormat.dwFlags & DDPF_PALETTEINDEXED8);
    }
    DDSURFACEDESC2 d = {};
    d.dwSize = sizeof(d);
    ASSERT_EQ(back->GetSurfaceDesc(&d), DD_OK);
    EXPECT_TRUE(d.ddsCaps.dwCaps & DDSCAPS_BACKBUFFER);
    ASSERT_EQ(front->GetSurfaceDesc(&d), DD_OK);
    EXPECT_TRUE(d.ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE);
}

// One forbidden call with the exact error it must give. The call receives a DirectDraw object that
// nothing has been set on yet.
struct Refusal {
    const char* what;
    std::function<HRESULT(LPDIRECTDRAW4)> call;
    HRESULT expected;
};

TEST_F(DirectDrawTest, RefusesWhatItCannotDo)
{
    // Brings the object past the exclusive-use check, so that the mode cases below fail because of
    // the mode itself.
    const auto exclusive = [](LPDIRECTDRAW4 dd) {
        return dd->SetCooperativeLevel(LiveWindow(), DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN);
    };
    // Takes the description by value so that each case can alter its own copy. The pointer starts
    // out as a non-null marker: a refusal must overwrite it with null, and a value left alone
    // would show.
    const auto create = [](LPDIRECTDRAW4 dd, DDSURFACEDESC2 d) {
        LPDIRECTDRAWSURFACE4 s = reinterpret_cast<LPDIRECTDRAWSURFACE4>(uintptr_t{1});
        const HRESULT hr = dd->CreateSurface(&d, &s, NULL);
        if (hr != DD_OK) EXPECT_EQ(s, nullptr);
        else s->Release();
        return hr;
    };
    const auto plain = [](DWORD w, DWORD h) { return harness::OffscreenDesc(w, h); };
    // The lambdas that capture by reference use the helpers above, which therefore have to stay in
    // scope until the loop at the end has run.
    const Refusal cases[] = {
        {"mode without exclusive use", [](LPDIRECTDRAW4 dd) { return dd->SetDisplayMode(640, 480, 8, 0, 0); },
         DDERR_NOEXCLUSIVEMODE},
        {"mode after normal level",
         [](LPDIRECTDRAW4 dd) {
             // A normal level is a valid level but does not count as exclusive use, so the mode
             // change is refused just as if no level had been set.
             dd->SetCooperativeLevel(NULL, DDSCL_NORMAL);
             return dd->SetDisplayMode(640, 480, 8, 0, 0);
         },
         DDERR_NOEXCLUSIVEMODE},
        {"800 x 600", [&](LPDIRECTDRAW4 dd) { exclusive(dd); return dd->SetDisplayMode(800, 600, 8, 0, 0); },
         DDERR_INVALIDMODE},
        {"16 bits", [&](LPDIRECTDRAW4 dd) { exclusive(dd); return dd->SetDisplayMode(640, 480, 16, 0, 0); },
         DDERR_INVALIDMODE},
        {"60 Hz", [&](LPDIRECTDRAW4 dd) { exclusive(dd); return dd->SetDisplayMode(640, 480, 8, 60, 0); },
         DDERR_INVALIDMODE},
        {"exclusive without a window",
         [](LPDIRECTDRAW4 dd) { return dd->SetCooperativeLevel(NULL, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN); },
         DDERR_INVALIDPARAMS},
        {"exclusive for a window that does not exist",
         [](LPDIRECTDRAW4 dd) {
             return dd->SetCooperativeLevel(reinterpret_cast<HWND>(uintptr_t{0x1000}), DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN);
         },
         DDERR_INVALIDPARAMS},
        {"exclusive for a destroyed window",
         [](LPDIRECTDRAW4 dd) {
             // This handle was valid a moment ago, so the layer has to check that the window still
             // exists and not merely that the handle is non-null.
             HWND gone = LiveWindow();
             DestroyWindow(gone);
             return dd->SetCooperativeLevel(gone, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN);
         },
         DDERR_INVALIDPARAMS},
        {"clipper for a window that does not exist",
         [](LPDIRECTDRAW4 dd) {
             LPDIRECTDRAWCLIPPER c = nullptr;
             dd->CreateClipper(0, &c, NULL);
             return c->SetHWnd(0, reinterpret_cast<HWND>(uintptr_t{0x1000}));
         },
         DDERR_INVALIDPARAMS},
        {"exclusive without full screen",
         [](LPDIRECTDRAW4 dd) { return dd->SetCooperativeLevel(LiveWindow(), DDSCL_EXCLUSIVE); },
         DDERR_INVALIDPARAMS},
        {"description of 108 bytes",
         [&](LPDIRECTDRAW4 dd) {
             DDSURFACEDESC2 d = plain(4, 4);
             // The rest of the description is a valid 4 x 4 surface, so the refusal can only come
             // from the size field.
             d.dwSize = 108;
             return create(dd, d);
         },
         DDERR_INVALIDPARAMS},
        {"description of size 0",
         [&](LPDIRECTDRAW4 dd) {
             DDSURFACEDESC2 d = plain(4, 4);
             d.dwSize = 0;
             return create(dd, d);
         },
         DDERR_INVALIDPARAMS},
        {"off-screen without a width",
         [&](LPDIRECTDRAW4 dd) {
             DDSURFACEDESC2 d = plain(4, 4);
             // The width field still holds 4, but without its flag it counts as not given.
             d.dwFlags &= ~DDSD_WIDTH;
             return create(dd, d);
         },
         DDERR_INVALIDPARAMS},
        {"width 0", [&](LPDIRECTDRAW4 dd) { return create(dd, plain(0, 4)); }, DDERR_INVALIDPARAMS},
        {"width 16385", [&](LPDIRECTDRAW4 dd) { return create(dd, plain(16385, 1)); }, DDERR_INVALIDPARAMS},
        {"height 2^32 - 1", [&](LPDIRECTDRAW4 dd) { return create(dd, plain(1, 0xFFFFFFFF)); }, DDERR_INVALIDPARAMS},
        {"16-bit pixel format",
         [&](LPDIRECTDRAW4 dd) {
             DDSURFACEDESC2 d = plain(4, 4);
             d.dwFlags |= DDSD_PIXELFORMAT;
             // Five bits of red, six of green and five of blue, a format well formed in itself but
             // not among those the layer offers.
             d.ddpfPixelFormat = {sizeof(DDPIXELFORMAT), DDPF_RGB, 0, 16, 0xF800, 0x07E0, 0x001F, 0};
             return create(dd, d);
         },
         DDERR_INVALIDPARAMS},
        {"two back buffers",
         [&](LPDIRECTDRAW4 dd) {
             DDSURFACEDESC2 d = {};
             d.dwSize = sizeof(d);
             d.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
             d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
             // Everything else asks for an ordinary flipping primary; the count of two alone
             // causes the refusal.
             d.dwBackBufferCount = 2;
             return create(dd, d);
         },
         DDERR_INVALIDPARAMS},
        {"palette of 4 bits",
         [](LPDIRECTDRAW4 dd) {
             PALETTEENTRY e[256] = {};
             LPDIRECTDRAWPALETTE p = nullptr;
             return dd->CreatePalette(0x00000001L, e, &p, NULL);
         },
         DDERR_INVALIDPARAMS},
        {"clipper flags", [](LPDIRECTDRAW4 dd) { LPDIRECTDRAWCLIPPER c; return dd->CreateClipper(1, &c, NULL); },
         DDERR_INVALIDPARAMS},
    };
    // A new object for each case keeps the cooperative level set by one case from deciding the
    // next.
    for (const auto& c : cases) {
        LPDIRECTDRAW dd1 = nullptr;
        LPDIRECTDRAW4 fresh = nullptr;
        ASSERT_EQ(DirectDrawCreate(NULL, &dd1, NULL), DD_OK);
        ASSERT_EQ(dd1->QueryInterface(IID_IDirectDraw4, reinterpret_cast<LPVOID*>(&fresh)), DD_OK);
        // The queried interface holds its own reference, so the object lives on until fresh is
        // released below.
        dd1->Release();
        EXPECT_EQ(c.call(fresh), c.expected) << c.what;
        fresh->Release();
    }
}

TEST(DirectDrawCreateTest, OnlyTheDefaultDriverAndOnlyIDirectDraw4)
{
    GUID other = IID_IDirectDraw;
    // A non-null marker, so that the check for null proves the failed call wrote to it.
    LPDIRECTDRAW dd1 = reinterpret_cast<LPDIRECTDRAW>(uintptr_t{1});
    EXPECT_EQ(DirectDrawCreate(&other, &dd1, NULL), DDERR_INVALIDPARAMS);
    EXPECT_EQ(dd1, nullptr);

    ASSERT_EQ(DirectDrawCreate(NULL, &dd1, NULL), DD_OK);
    LPVOID p = reinterpret_cast<LPVOID>(uintptr_t{1});
    // A DirectDraw object is not a surface; the query must fail and also clear the output pointer.
    EXPECT_EQ(dd1->QueryInterface(IID_IDirectDrawSurface4, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
    ASSERT_EQ(dd1->QueryInterface(IID_IDirectDraw4, &p), DD_OK);
    EXPECT_NE(p, nullptr);
    // Both interfaces share one count: creation gives 1 and the successful query 2, so this
    // release leaves 1 and the next 0. The failed query above must not have added a reference.
    EXPECT_EQ(dd1->Release(), 1u);
    EXPECT_EQ(static_cast<LPDIRECTDRAW4>(p)->Release(), 0u);
    EXPECT_EQ(plat::CountLiveObjects().directDraws, 0);
}

// ---- blits ----

struct CopyCase {
    // When whole is set the two rectangles are ignored and NULL is passed in their place.
    const char* what;
    bool whole;       // NULL rectangles
    RECT dst, src;
};

// Checks every pixel of the destination, inside and outside the rectangle, at both depths, so a
// copy that is shifted by one or spills over an edge is caught.
TEST_F(DirectDrawTest, BltCopiesExactlyTheRectangleAndNothingElse)
{
    const CopyCase cases[] = {
        {"whole surface", true, {}, {}},
        {"inner block", false, {2, 1, 5, 3}, {4, 2, 7, 4}},
        {"full-width rows", false, {0, 2, 8, 5}, {0, 0, 8, 3}},
        {"one pixel at the far corner", false, {7, 5, 8, 6}, {0, 0, 1, 1}},
    };
    for (int bits : {8, 32}) {
        const auto pattern = bits == 8 ? Pattern8 : Pattern32;
        // Neither value occurs in the pattern of an 8 x 6 surface: Pattern8 ends at 5 * 16 + 7 =
        // 87, below 0xEE, and Pattern32 has A0 where this has EE.
        const uint32_t untouched = bits == 8 ? 0xEEu : 0x00EEEEEEu;
        for (const auto& c : cases) {
            LPDIRECTDRAWSURFACE4 src = Offscreen(8, 6, bits), dst = Offscreen(8, 6, bits);
            FillPixels(src, pattern);
            FillPixels(dst, [&](int, int) { return untouched; });
            ASSERT_EQ(Blit(dst, c.whole ? nullptr : &c.dst, src, c.whole ? nullptr : &c.src), DD_OK) << c.what;
            const RECT d = c.whole ? RECT{0, 0, 8, 6} : c.dst;
            const RECT s = c.whole ? RECT{0, 0, 8, 6} : c.src;
            const Pixels out = ReadPixels(dst);
            for (int y = 0; y < 6; ++y)
                for (int x = 0; x < 8; ++x) {
                    // Left and top belong to the rectangle, right and bottom do not.
                    const bool inside = x >= d.left && x < d.right && y >= d.top && y < d.bottom;
                    // Shifts the destination position back into the source. For the inner block,
                    // destination (3, 2) comes from source (3 - 2 + 4, 2 - 1 + 2) = (5, 3), which
                    // holds 3 * 16 + 5 = 53.
                    const uint32_t want = inside ? pattern(x - d.left + s.left, y - d.top + s.top) : untouched;
                    ASSERT_EQ(out.at(x, y), want) << c.what << ", " << bits << " bits, at " << x << "," << y;
                }
            src->Release();
            dst->Release();
        }
    }
}

TEST_F(DirectDrawTest, BltIgnoresTheSourceColourKey)
{
    // The game keys its back buffer and game-over picture but never blits with the key.
    LPDIRECTDRAWSURFACE4 src = Offscreen(4, 1), dst = Offscreen(4, 1);
    // Only the third pixel has the key's value. If the key were honoured, that pixel would be left
    // out and the destination would not show 5 there.
    FillPixels(src, [](int x, int) { return x == 2 ? 5u : 7u; });
    DDCOLORKEY key = {5, 5};
    ASSERT_EQ(src->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    ASSERT_EQ(Blit(dst, nullptr, src, nullptr), DD_OK);
    EXPECT_EQ(ReadPixels(dst).v, (std::vector<uint32_t>{7, 7, 5, 7}));
    src->Release();
    dst->Release();
}

TEST_F(DirectDrawTest, BltStretchesByNearestNeighbour)
{
    LPDIRECTDRAWSURFACE4 src = Offscreen(3, 2), dst = Offscreen(6, 4);
    const uint32_t srcValues[2][3] = {{10, 20, 30}, {40, 50, 60}};
    FillPixels(src, [&](int x, int y) { return srcValues[y][x]; });

    // Grow 3 x 2 onto 5 x 4: columns 0 0 1 1 2, rows 0 0 1 1.
    const RECT grow = {1, 0, 6, 4};
    // Destination column i within the rectangle reads source column i * 3 / 5 rounded down, so 0,
    // 0.6, 1.2, 1.8 and 2.4 give 0 0 1 1 2. Rows read i * 2 / 4.
    ASSERT_EQ(Blit(dst, &grow, src, nullptr), DD_OK);
    // Column 0 lies left of the rectangle and must keep the zero that a new surface holds.
    const uint32_t grown[4][6] = {{0, 10, 10, 20, 20, 30},
                                  {0, 10, 10, 20, 20, 30},
                                  {0, 40, 40, 50, 50, 60},
                                  {0, 40, 40, 50, 50, 60}};
    Pixels out = ReadPixels(dst);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(out.at(x, y), grown[y][x]) << x << "," << y;

    // Shrink the whole 3 x 2 onto 2 x 1: columns 0 and 1 of row 0.
    const RECT shrink = {0, 0, 2, 1};
    // Columns step by 3 / 2, so 0 and 1.5 round down to 0 and 1; the single row reads row 0.
    ASSERT_EQ(Blit(dst, &shrink, src, nullptr), DD_OK);
    out = ReadPixels(dst);
    EXPECT_EQ(out.at(0, 0), 10u);
    EXPECT_EQ(out.at(1, 0), 20u);
    EXPECT_EQ(out.at(2, 0), 10u);  // left from the first blit
    src->Release();
    dst->Release();
}

TEST_F(DirectDrawTest, BltRefusesRectanglesOutsideTheSurfaceAndTouchesNothing)
{
    struct Bad {
        const char* what;
        RECT dst, src;
    };
    // In each pair one rectangle is wrong and the other valid, so both sides are checked
    // separately. No clipper is attached, and so a rectangle that reaches outside is refused
    // instead of cut. In the last case the right edge is the largest LONG, where further addition
    // would overflow.
    const Bad cases[] = {
        {"source left of the surface", {0, 0, 2, 2}, {-1, 0, 1, 2}},
        {"source past the right edge", {0, 0, 2, 2}, {7, 0, 9, 2}},
        {"source past the bottom", {0, 0, 2, 2}, {0, 5, 2, 7}},
        {"source inverted", {0, 0, 2, 2}, {3, 0, 1, 2}},
        {"source empty", {0, 0, 2, 2}, {1, 1, 1, 3}},
        {"destination past the right edge", {7, 0, 9, 2}, {0, 0, 2, 2}},
        {"destination above the surface", {0, -1, 2, 1}, {0, 0, 2, 2}},
        {"destination inverted", {2, 2, 0, 0}, {0, 0, 2, 2}},
        {"destination at the far end of LONG", {0x7FFFFFF0, 0, 0x7FFFFFFF, 2}, {0, 0, 2, 2}},
    };
    LPDIRECTDRAWSURFACE4 src = Offscreen(8, 6), dst = Offscreen(8, 6);
    FillPixels(src, Pattern8);
    FillPixels(dst, [](int, int) { return 0xEEu; });
    for (const auto& c : cases) {
        EXPECT_EQ(Blit(dst, &c.dst, src, &c.src), DDERR_INVALIDRECT) << c.what;
        // Read back after each refusal, so that a blit which copied a part before failing would
        // show. The destination needs no refill between cases, since it must never change.
        const Pixels out = ReadPixels(dst);
        for (uint32_t v : out.v) ASSERT_EQ(v, 0xEEu) << c.what;
    }
    src->Release();
    dst->Release();
}

TEST_F(DirectDrawTest, BltRefusesAWrongEffectsSizeAndMixedFormats)
{
    LPDIRECTDRAWSURFACE4 a = Offscreen(4, 4), b = Offscreen(4, 4), c = Offscreen(4, 4, 32);
    // Built by hand because the Blit helper fills in the correct size.
    DDBLTFX fx = {};
    fx.dwSize = 96;
    EXPECT_EQ(a->Blt(NULL, b, NULL, DDBLT_WAIT, &fx), DDERR_INVALIDPARAMS);
    // Copying 32-bit pixels onto an 8-bit surface must fail; which error it gives is left open.
    EXPECT_NE(Blit(a, nullptr, c, nullptr), DD_OK);
    a->Release();
    b->Release();
    c->Release();
}

TEST_F(DirectDrawTest, BltThroughAClipperStaysInsideTheWindowAndTheSurface)
{
    TakeDisplay();
    // The clipper changes the rule: a destination that reaches outside is now cut to the visible
    // part instead of being refused with DDERR_INVALIDRECT.
    ClipperOn(back);
    LPDIRECTDRAWSURFACE4 block = Offscreen(16, 16);
    FillPixels(block, Pattern8);
    FillPixels(back, [](int, int) { return 0xEEu; });

    // Half off the bottom-right corner: the block's top-left 10 x 10 lands.
    const RECT corner = {630, 470, 646, 486};
    // 640 - 630 and 480 - 470 leave ten columns and ten rows.
    ASSERT_EQ(Blit(back, &corner, block, nullptr), DD_OK);
    // Off the top-left: the block's bottom-right 12 x 12 lands at the origin.
    const RECT origin = {-4, -4, 12, 12};
    ASSERT_EQ(Blit(back, &origin, block, nullptr), DD_OK);
    // Wholly outside: nothing to draw, which is no error.
    const RECT away = {700, 10, 716, 26};
    EXPECT_EQ(Blit(back, &away, block, nullptr), DD_OK);

    const Pixels out = ReadPixels(back);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            uint32_t want = 0xEE;
            if (x >= 630 && y >= 470) want = Pattern8(x - 630, y - 470);
            // The rectangle starts at -4, so what lands at (0, 0) is block pixel (4, 4). The two
            // areas lie in opposite corners and do not overlap.
            if (x < 12 && y < 12) want = Pattern8(x + 4, y + 4);
            ASSERT_EQ(out.at(x, y), want) << x << "," << y;
        }

    // A surface smaller than the window clips to itself, also while stretching: 16 x 16 doubled
    // onto {-8, -8, 24, 24} of a 20 x 20 surface keeps source pixels 4..13 in each direction.
    LPDIRECTDRAWSURFACE4 small = Offscreen(20, 20);
    ClipperOn(small);
    const RECT doubled = {-8, -8, 24, 24};
    // Clipping must keep the scale of two: x = 0 reads source (0 + 8) / 2 = 4 and x = 19 reads 27
    // / 2 = 13. Stretching the whole block onto the visible part would wrongly start at source
    // pixel 0.
    ASSERT_EQ(Blit(small, &doubled, block, nullptr), DD_OK);
    const Pixels s = ReadPixels(small);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) ASSERT_EQ(s.at(x, y), Pattern8((x + 8) / 2, (y + 8) / 2)) << x << "," << y;
    block->Release();
    small->Release();
}

TEST_F(DirectDrawTest, BltWithinOneSurfaceCopiesOverlappingRowsIntact)
{
    LPDIRECTDRAWSURFACE4 s = Offscreen(8, 8);
    FillPixels(s, Pattern8);
    // The two areas share columns and rows 2 to 5. A plain copy from the top down would write row
    // 0 over row 2 and later read that row 2 as the source for row 4, so the order of the rows
    // matters.
    const RECT from = {0, 0, 6, 6}, down = {2, 2, 8, 8};
    ASSERT_EQ(Blit(s, &down, s, &from), DD_OK);
    const Pixels out = ReadPixels(s);
    for (int y = 2; y < 8; ++y)
        for (int x = 2; x < 8; ++x) ASSERT_EQ(out.at(x, y), Pattern8(x - 2, y - 2)) << x << "," << y;
    s->Release();
}

// ---- flipping and the palette ----

TEST_F(DirectDrawTest, FlipSwapsFrontAndBack)
{
    TakeDisplay();
    // The two contents must differ for the swap to show. The pointers keep their roles: after the
    // flip, front reads what was drawn through back.
    FillPixels(front, [](int, int) { return 1u; });
    FillPixels(back, [](int x, int y) { return Pattern8(x % 16, y % 16); });
    ASSERT_EQ(front->Flip(NULL, DDFLIP_WAIT), DD_OK);
    const Pixels shown = ReadPixels(front), behind = ReadPixels(back);
    // Samples the surface to save time. Steps of 7 and 5 share no factor with the pattern's period
    // of 16, so every position within the pattern still turns up along each axis.
    for (int y = 0; y < 480; y += 7)
        for (int x = 0; x < 640; x += 5) {
            ASSERT_EQ(shown.at(x, y), Pattern8(x % 16, y % 16));
            ASSERT_EQ(behind.at(x, y), 1u);
        }
    // Just the primary can start a flip; the back buffer and a surface outside any chain are
    // refused.
    EXPECT_EQ(back->Flip(NULL, DDFLIP_WAIT), DDERR_INVALIDOBJECT);
    LPDIRECTDRAWSURFACE4 plain = Offscreen(4, 4);
    EXPECT_EQ(plain->Flip(NULL, DDFLIP_WAIT), DDERR_INVALIDOBJECT);
    plain->Release();
}

TEST_F(DirectDrawTest, FlipPresentsTheFrontThroughThePalette)
{
    TakeDisplay();
    // One pixel differs from the rest, so the frame shows that positions survive as well as
    // values.
    FillPixels(back, [](int x, int y) { return x == 3 && y == 2 ? 200u : 1u; });
    ASSERT_EQ(front->Flip(NULL, DDFLIP_WAIT), DD_OK);  // no palette yet: the default colours
    PALETTEENTRY entries[256] = {};
    entries[1] = {0, 0, 255, 0};
    entries[200] = {10, 20, 30, 0};
    LPDIRECTDRAWPALETTE pal = nullptr;
    ASSERT_EQ(dd->CreatePalette(DDPCAPS_8BIT, entries, &pal, NULL), DD_OK);
    ASSERT_EQ(front->SetPalette(pal), DD_OK);
    FillPixels(back, [](int, int) { return 200u; });
    ASSERT_EQ(front->Flip(NULL, DDFLIP_WAIT), DD_OK);

    const auto& frames = headless::Frames();
    // One frame for each flip: neither creating the chain nor setting the palette presents
    // anything here.
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].width, 640);
    EXPECT_EQ(frames[0].height, 480);
    EXPECT_EQ(frames[0].Index(3, 2), 200);
    EXPECT_EQ(frames[0].Index(4, 2), 1);
    // Read after the palette was set, where index 1 is full blue, so the earlier frame must have
    // kept the colours it was shown with.
    EXPECT_EQ(frames[0].Pixel(4, 2), 0x000055u);  // 3-3-2 ramp: index 1 is the first blue step
    EXPECT_EQ(frames[1].Index(639, 479), 200);
    // Entry 200 is red 10, green 20 and blue 30, packed with red highest: 0x0A, 0x14, 0x1E.
    EXPECT_EQ(frames[1].Pixel(639, 479), 0x0A141Eu);
    pal->Release();
}

TEST_F(DirectDrawTest, TheModeGoesThroughTheBackend)
{
    ASSERT_EQ(dd->SetCooperativeLevel(LiveWindow(), DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
    headless::FailSetMode("no display here");
    // A failure in the backend comes out as DDERR_GENERIC and leaves no mode set, and the same
    // object can then try again.
    EXPECT_EQ(dd->SetDisplayMode(640, 480, 8, 0, 0), DDERR_GENERIC);
    EXPECT_FALSE(headless::ModeSet());
    headless::FailSetMode("");
    ASSERT_EQ(dd->SetDisplayMode(640, 480, 8, 0, 0), DD_OK);
    EXPECT_TRUE(headless::ModeSet());
    ASSERT_EQ(dd->RestoreDisplayMode(), DD_OK);
    EXPECT_FALSE(headless::ModeSet());
    EXPECT_EQ(headless::ModeRestores(), 1);
}

TEST_F(DirectDrawTest, ThePrimarysPaletteIsTheDisplayPalette)
{
    TakeDisplay();
    PALETTEENTRY entries[256];
    // Red rises, green falls and blue is scrambled, so a swapped channel or a shifted index shows.
    // Entry 200 has green 255 - 200 = 55.
    for (int i = 0; i < 256; ++i)
        entries[i] = {static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i ^ 0x5A), 0};
    LPDIRECTDRAWPALETTE pal = nullptr;
    ASSERT_EQ(dd->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries, &pal, NULL), DD_OK);
    entries[7].peRed = 99;  // the palette keeps its own copy
    ASSERT_EQ(front->SetPalette(pal), DD_OK);
    auto shown = plat::DisplayPalette();
    EXPECT_EQ(shown[7].peRed, 7);
    EXPECT_EQ(shown[200].peGreen, 55);
    EXPECT_EQ(shown[200].peBlue, 200 ^ 0x5A);

    PALETTEENTRY red = {255, 0, 0, 0};
    // The palette is already attached, so the change must reach the display without another
    // SetPalette.
    ASSERT_EQ(pal->SetEntries(0, 3, 1, &red), DD_OK);
    EXPECT_EQ(plat::DisplayPalette()[3].peRed, 255);
    EXPECT_EQ(plat::DisplayPalette()[3].peGreen, 0);

    PALETTEENTRY got[2] = {};
    // Reads entries 2 and 3: the first still has its original red of 2, the second has the red
    // just written.
    ASSERT_EQ(pal->GetEntries(0, 2, 2, got), DD_OK);
    EXPECT_EQ(got[0].peRed, 2);
    EXPECT_EQ(got[1].peRed, 255);
    // 250 + 10 = 260 runs past the 256 entries.
    EXPECT_EQ(pal->GetEntries(0, 250, 10, got), DDERR_INVALIDPARAMS);
    // In 32 bits 0xFFFFFFFF + 2 wraps round to 1, so a range check on the plain sum would let this
    // through.
    EXPECT_EQ(pal->SetEntries(0, 0xFFFFFFFF, 2, got), DDERR_INVALIDPARAMS);
    pal->Release();  // the primary still holds it
    EXPECT_EQ(plat::CountLiveObjects().palettes, 1);
}

// ---- lost surfaces ----

TEST_F(DirectDrawTest, WhileInactiveEverySurfaceIsLost)
{
    TakeDisplay();
    LPDIRECTDRAWSURFACE4 pic = Offscreen(16, 16);
    // Deactivating in exclusive mode loses the primary, the back buffer and the off-screen surface
    // alike.
    plat::SetDirectDrawActive(false);

    DDSURFACEDESC2 d = {};
    d.dwSize = sizeof(d);
    HDC dc = nullptr;
    const RECT r = {0, 0, 16, 16};
    struct Call {
        const char* what;
        std::function<HRESULT()> call;
    };
    // Blt is tried with the lost off-screen surface as source and as destination, and the other
    // calls cover both members of the chain.
    const Call calls[] = {
        {"Blt to the back buffer", [&] { return Blit(back, &r, pic, &r); }},
        {"Blt from the back buffer", [&] { return Blit(pic, &r, back, &r); }},
        {"Flip", [&] { return front->Flip(NULL, DDFLIP_WAIT); }},
        {"Lock", [&] { return pic->Lock(NULL, &d, 0, NULL); }},
        {"GetDC", [&] { return back->GetDC(&dc); }},
        {"IsLost", [&] { return front->IsLost(); }},
        {"Restore while inactive", [&] { return front->Restore(); }},
    };
    // Restore alone gives a different error, since it cannot succeed before the application is
    // active again. The name is compared as a string, not by pointer.
    for (const auto& c : calls)
        EXPECT_EQ(c.call(), std::string(c.what) == "Restore while inactive" ? DDERR_WRONGMODE : DDERR_SURFACELOST)
            << c.what;

    plat::SetDirectDrawActive(true);
    EXPECT_EQ(back->IsLost(), DDERR_SURFACELOST);  // lost until restored, active or not
    pic->Release();
}

TEST_F(DirectDrawTest, RestoreClearsTheContentAndThePrimaryBringsItsBackBuffer)
{
    TakeDisplay();
    LPDIRECTDRAWSURFACE4 pic = Offscreen(4, 4), kept = Offscreen(4, 4);
    // A non-zero fill, so that the clearing done by Restore can be seen.
    for (LPDIRECTDRAWSURFACE4 s : {front, back, pic}) FillPixels(s, [](int, int) { return 9u; });
    // Loses the surfaces without deactivating the application, so Restore can work straight away.
    plat::LoseSurfaces();
    ASSERT_EQ(front->Restore(), DD_OK);  // active: restorable at once
    EXPECT_EQ(back->IsLost(), DD_OK);
    // Restoring the primary covers its chain but no off-screen surface; each of those needs its
    // own call.
    EXPECT_EQ(pic->IsLost(), DDERR_SURFACELOST);
    ASSERT_EQ(pic->Restore(), DD_OK);
    for (LPDIRECTDRAWSURFACE4 s : {front, back, pic})
        for (uint32_t v : ReadPixels(s).v) ASSERT_EQ(v, 0u);

    FillPixels(pic, [](int, int) { return 9u; });
    ASSERT_EQ(pic->Restore(), DD_OK);  // not lost: nothing happens to it
    for (uint32_t v : ReadPixels(pic).v) ASSERT_EQ(v, 9u);
    ASSERT_EQ(kept->Restore(), DD_OK);
    pic->Release();
    kept->Release();
}

TEST_F(DirectDrawTest, NormalLevelKeepsItsSurfacesWhenTheApplicationIsDeactivated)
{
    // The loss on deactivation belongs to exclusive use; at the normal level the same deactivation
    // leaves the surface usable.
    ASSERT_EQ(dd->SetCooperativeLevel(NULL, DDSCL_NORMAL), DD_OK);
    LPDIRECTDRAWSURFACE4 pic = Offscreen(4, 4);
    plat::SetDirectDrawActive(false);
    EXPECT_EQ(pic->IsLost(), DD_OK);
    pic->Release();
}

// ---- device contexts and locks ----

TEST_F(DirectDrawTest, OneDeviceContextAtATimeAndABusySurfaceRefusesBlits)
{
    LPDIRECTDRAWSURFACE4 s = Offscreen(8, 8), other = Offscreen(8, 8);
    // The second handle starts non-null, so the refused GetDC has to clear it.
    HDC dc = nullptr, second = reinterpret_cast<HDC>(uintptr_t{1});
    ASSERT_EQ(s->GetDC(&dc), DD_OK);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(s->GetDC(&second), DDERR_DCALREADYCREATED);
    EXPECT_EQ(second, nullptr);
    // A surface whose device context is out is busy both as destination and as source, and cannot
    // be locked either.
    EXPECT_EQ(Blit(s, nullptr, other, nullptr), DDERR_SURFACEBUSY);
    EXPECT_EQ(Blit(other, nullptr, s, nullptr), DDERR_SURFACEBUSY);
    DDSURFACEDESC2 d = {};
    d.dwSize = sizeof(d);
    EXPECT_EQ(s->Lock(NULL, &d, 0, NULL), DDERR_SURFACEBUSY);
    ASSERT_EQ(s->ReleaseDC(dc), DD_OK);
    // The context went back with the first call, so a second return finds none. The surface can
    // then hand one out again.
    EXPECT_EQ(s->ReleaseDC(dc), DDERR_NODC);
    ASSERT_EQ(s->GetDC(&dc), DD_OK);
    ASSERT_EQ(s->ReleaseDC(dc), DD_OK);
    s->Release();
    other->Release();
}

TEST_F(DirectDrawTest, TheDeviceContextDrawsIntoTheSurfacesPixels)
{
    // Needed for the 8-bit half, where colours are matched against the display palette.
    TakeDisplay();
    LPDIRECTDRAWSURFACE4 rgb = Offscreen(5, 3, 32), indexed = Offscreen(5, 3);
    HDC dc = nullptr;
    ASSERT_EQ(rgb->GetDC(&dc), DD_OK);
    SetPixel(dc, 4, 2, RGB(0x12, 0x34, 0x56));
    ASSERT_EQ(rgb->ReleaseDC(dc), DD_OK);
    // RGB() packs red into the lowest byte, while the 32-bit surface keeps it in the highest of
    // the three, so the layer has to reorder the channels.
    EXPECT_EQ(ReadPixels(rgb).at(4, 2), 0x123456u);

    // 8 bits: the colour becomes the index of its exact match in the display palette.
    PALETTEENTRY entries[256] = {};
    // Only entry 77 has this colour and the rest are black, so the match is unambiguous.
    entries[77] = {0x12, 0x34, 0x56, 0};
    LPDIRECTDRAWPALETTE pal = nullptr;
    ASSERT_EQ(dd->CreatePalette(DDPCAPS_8BIT, entries, &pal, NULL), DD_OK);
    ASSERT_EQ(front->SetPalette(pal), DD_OK);
    ASSERT_EQ(indexed->GetDC(&dc), DD_OK);
    SetPixel(dc, 3, 1, RGB(0x12, 0x34, 0x56));
    ASSERT_EQ(indexed->ReleaseDC(dc), DD_OK);
    const Pixels out = ReadPixels(indexed);
    EXPECT_EQ(out.at(3, 1), 77u);
    EXPECT_EQ(out.at(2, 1), 0u);
    pal->Release();
    rgb->Release();
    indexed->Release();
}

TEST_F(DirectDrawTest, LockGivesTheMemoryAndTheBitCount)
{
    TakeDisplay();
    struct LockCase {
        int bits;
        LPDIRECTDRAWSURFACE4 surface;
    };
    // The first two surfaces belong to this test and are released at the end; back is borrowed
    // from the fixture.
    const LockCase cases[] = {{8, Offscreen(5, 3)}, {32, Offscreen(5, 3, 32)}, {8, back}};
    for (const auto& c : cases) {
        DDSURFACEDESC2 d = {};
        d.dwSize = sizeof(d);
        ASSERT_EQ(c.surface->Lock(NULL, &d, 0, NULL), DD_OK);
        const LPVOID memory = d.lpSurface;  // the field sits unaligned in the packed description
        EXPECT_NE(memory, nullptr);
        EXPECT_EQ(d.ddpfPixelFormat.dwRGBBitCount, static_cast<DWORD>(c.bits));
        // In bytes: a row of five pixels at 32 bits needs at least 5 * 32 / 8 = 20.
        EXPECT_GE(d.lPitch, static_cast<LONG>(d.dwWidth) * c.bits / 8);
        DDSURFACEDESC2 again = {};
        again.dwSize = sizeof(again);
        EXPECT_EQ(c.surface->Lock(NULL, &again, 0, NULL), DDERR_SURFACEBUSY);
        // A lock on the back buffer blocks the flip, since the chain would swap memory that is in
        // use. A lock on an off-screen surface does not concern the chain.
        EXPECT_EQ(front->Flip(NULL, DDFLIP_WAIT), c.surface == back ? DDERR_SURFACEBUSY : DD_OK);
        ASSERT_EQ(c.surface->Unlock(NULL), DD_OK);
        // A second unlock is an error, which also shows that the refused lock above was not
        // counted.
        EXPECT_EQ(c.surface->Unlock(NULL), DDERR_NOTLOCKED);
    }
    cases[0].surface->Release();
    cases[1].surface->Release();
}

// ---- ownership ----

TEST_F(DirectDrawTest, ReleaseFreesAndTheDirectDrawObjectTakesEverythingWithIt)
{
    TakeDisplay();
    LPDIRECTDRAWSURFACE4 pic = Offscreen(4, 4);
    // The primary, its back buffer and the off-screen surface.
    EXPECT_EQ(plat::CountLiveObjects().surfaces, 3);
    EXPECT_EQ(pic->Release(), 0u);
    EXPECT_EQ(plat::CountLiveObjects().surfaces, 2);

    // The game keeps its back buffer and clipper, and its palette stays attached.
    PALETTEENTRY entries[256] = {};
    LPDIRECTDRAWPALETTE pal = nullptr;
    ASSERT_EQ(dd->CreatePalette(DDPCAPS_8BIT, entries, &pal, NULL), DD_OK);
    ASSERT_EQ(front->SetPalette(pal), DD_OK);
    ClipperOn(back);
    Offscreen(640, 480);  // never released
    const auto before = plat::CountLiveObjects();
    // The chain of two and the surface nobody holds a pointer to, since pic is already gone.
    EXPECT_EQ(before.surfaces, 3);
    EXPECT_EQ(before.palettes, 1);
    EXPECT_EQ(before.clippers, 1);

    // The creator's reference goes and the one held by the primary remains.
    EXPECT_EQ(pal->Release(), 1u);
    EXPECT_EQ(dd->Release(), 0u);
    // Keeps TearDown from releasing the object a second time. The front and back pointers are dead
    // from here on as well.
    dd = nullptr;
    const auto after = plat::CountLiveObjects();
    EXPECT_EQ(after.directDraws + after.surfaces + after.palettes + after.clippers, 0);
}

TEST_F(DirectDrawTest, ReleasingThePrimaryFreesItsBackBuffer)
{
    TakeDisplay();
    // Two references existed, one from GetAttachedSurface and one held by the chain.
    EXPECT_EQ(back->Release(), 1u);  // the chain's own reference remains
    // Takes the outside reference again, so that the release of the primary is tested while
    // someone still holds the back buffer. It is freed all the same, and back must not be used
    // afterwards.
    back->AddRef();
    EXPECT_EQ(front->Release(), 0u);
    EXPECT_EQ(plat::CountLiveObjects().surfaces, 0);
}

// ---- fault injection ----

TEST_F(DirectDrawTest, AnArmedFaultAnswersForItsOperationAndSubjectOnly)
{
    TakeDisplay();
    LPDIRECTDRAWSURFACE4 one = Offscreen(4, 4), two = Offscreen(4, 4);
    FillPixels(one, Pattern8);
    FillPixels(two, [](int, int) { return 0xEEu; });
    // The names follow the order of creation, so "offscreen2" is two. The subject of a blit is its
    // destination, which is why the next blit, onto one, goes through.
    plat::ArmFault({"Blt", "offscreen2", DDERR_WASSTILLDRAWING, 0, 1});
    EXPECT_EQ(Blit(one, nullptr, two, nullptr), DD_OK);
    // The blit that succeeded has overwritten one, so its pattern is put back to tell the two
    // surfaces apart.
    FillPixels(one, Pattern8);
    EXPECT_EQ(Blit(two, nullptr, one, nullptr), DDERR_WASSTILLDRAWING);
    for (uint32_t v : ReadPixels(two).v) ASSERT_EQ(v, 0xEEu);
    EXPECT_EQ(Blit(two, nullptr, one, nullptr), DD_OK);  // the count ran out
    FillPixels(two, [](int, int) { return 0xEEu; });
    // A fault may also carry DD_OK: the caller sees success although nothing was copied, and one
    // keeps its pattern.
    plat::ArmFault({"Blt", "offscreen1", DD_OK, 0, 1});  // answers success and does nothing
    EXPECT_EQ(Blit(one, nullptr, two, nullptr), DD_OK);
    const Pixels kept = ReadPixels(one);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) ASSERT_EQ(kept.at(x, y), Pattern8(x, y));

    plat::ArmFault({"Flip", "primary", DDERR_SURFACELOST, 0, -1});
    EXPECT_EQ(front->Flip(NULL, DDFLIP_WAIT), DDERR_SURFACELOST);
    plat::ArmFault({"GetDC", "backbuffer", DDERR_GENERIC, 0, -1});
    // The faulted GetDC must replace this marker with null, as an ordinary refusal does.
    HDC dc = reinterpret_cast<HDC>(uintptr_t{1});
    EXPECT_EQ(back->GetDC(&dc), DDERR_GENERIC);
    EXPECT_EQ(dc, nullptr);
    one->Release();
    two->Release();
}

TEST_F(DirectDrawTest, AFaultedCreationGivesNullAndTheNextSurfaceKeepsItsName)
{
    // Names the surface that would be created next. The failed attempt must not use the name up,
    // which the recorded call further down confirms.
    plat::ArmFault({"CreateSurface", "offscreen1", DDERR_OUTOFMEMORY, 0, 1});
    DDSURFACEDESC2 d = {};
    d.dwSize = sizeof(d);
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    d.dwWidth = d.dwHeight = 4;
    LPDIRECTDRAWSURFACE4 s = reinterpret_cast<LPDIRECTDRAWSURFACE4>(uintptr_t{1});
    EXPECT_EQ(dd->CreateSurface(&d, &s, NULL), DDERR_OUTOFMEMORY);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(plat::CountLiveObjects().surfaces, 0);

    // Recording is switched on just around the calls of interest and off again before the release.
    plat::RecordCalls(true);
    s = Offscreen(4, 4);
    DDSURFACEDESC2 desc = {};
    desc.dwSize = sizeof(desc);
    s->GetSurfaceDesc(&desc);
    EXPECT_TRUE(plat::WasCalled("GetSurfaceDesc", "offscreen1"));
    plat::RecordCalls(false);
    s->Release();

    // A call that hands out an interface through a pointer; the differing pointer types are cast
    // to void** so that one loop can check them.
    struct Giver {
        const char* operation;
        std::function<HRESULT(void**)> call;
    };
    const Giver givers[] = {
        {"QueryInterface",
         [&](void** out) { return dd->QueryInterface(IID_IDirectDraw4, out); }},
        {"CreatePalette",
         [&](void** out) {
             PALETTEENTRY e[256] = {};
             return dd->CreatePalette(DDPCAPS_8BIT, e, reinterpret_cast<LPDIRECTDRAWPALETTE*>(out), NULL);
         }},
        {"CreateClipper",
         [&](void** out) { return dd->CreateClipper(0, reinterpret_cast<LPDIRECTDRAWCLIPPER*>(out), NULL); }},
        {"DirectDrawCreate",
         [&](void** out) { return DirectDrawCreate(NULL, reinterpret_cast<LPDIRECTDRAW*>(out), NULL); }},
    };
    for (const auto& g : givers) {
        plat::ArmFault({g.operation, "", E_FAIL, 0, 1});
        // Starts as a non-null marker so that a faulted call which forgets to clear its output is
        // noticed.
        void* out = reinterpret_cast<void*>(uintptr_t{1});
        EXPECT_EQ(g.call(&out), E_FAIL) << g.operation;
        EXPECT_EQ(out, nullptr) << g.operation;
    }
}

}  // namespace
