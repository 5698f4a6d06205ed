// The test backend itself: its clock, the script, the guard against hanging, and what it keeps of
// the frames it is shown.
#include <windows.h>

#include "core/backend.h"
#include "core/graphics/pixels.h"
#include "core/testing/testing.h"
#include "headless/headless.h"
#include "support/fresh_start.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <zlib.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

using plat::backend::Event;

// Exercises the backend from both ends: the headless calls set the clock, script and limits, and
// the plat::backend calls present frames and fetch events as core does. The clock is simulated and
// starts at 0 after FreshStart; it moves when a test sets it, when a frame is presented or when a
// wait jumps ahead. Script actions fall due by time or by frames presented, and Drain collects the
// events they give. This state is shared by the whole process, so the fixture resets it before
// each test.
std::array<PALETTEENTRY, 256> Grey()
{
    std::array<PALETTEENTRY, 256> p{};
    for (int i = 0; i < 256; ++i) p[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
    return p;
}

// Each call counts as one presented frame and steps the clock. The last argument marks all 480
// rows as changed.
void PresentFilled(uint8_t index, const std::array<PALETTEENTRY, 256>& palette)
{
    // One buffer reused for every frame. Kept frames therefore need pixels of their own, as the
    // tests that read older frames rely on.
    static std::vector<uint8_t> pixels;
    pixels.assign(640 * 480, index);
    plat::backend::Present(pixels, 640, 640, 480, palette, {0, 480});
}

// Takes what is due now and leaves later actions waiting, since polling does not move the clock. A
// Call action runs without giving an event, so some tests drain only to let it happen.
std::vector<Event> Drain()
{
    std::vector<Event> got;
    Event e;
    while (plat::backend::PollEvent(e)) got.push_back(e);
    return got;
}

class Headless : public ::testing::Test {
protected:
    void SetUp() override { harness::FreshStart(); }
};

TEST_F(Headless, ActionsComeWhenTheirTimeOrFrameHasCome)
{
    headless::SetTicks(1000);  // script times count from when it is installed
    // The order of writing is not the order of time: the Deactivate written last is due at once
    // and comes first.
    headless::SetScript(headless::Script()
                            .AtMs(50).Hold('A')
                            .AtFrame(2).Release('A')
                            .AtMs(0).Deactivate());
    auto got = Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, Event::Deactivate);

    // The key is due at 1000 + 50. At 1049 nothing comes, and one tick later it does.
    headless::AdvanceTicks(49);
    EXPECT_TRUE(Drain().empty());
    headless::AdvanceTicks(1);
    got = Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, Event::KeyDown);
    EXPECT_EQ(got[0].vk, 'A');

    const auto grey = Grey();
    // AtFrame(2) means after two presents, so the first one releases nothing.
    PresentFilled(0, grey);
    EXPECT_TRUE(Drain().empty());
    PresentFilled(0, grey);
    got = Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, Event::KeyUp);
}

TEST_F(Headless, EachFrameStepsTheClock)
{
    const auto grey = Grey();
    PresentFilled(0, grey);
    EXPECT_EQ(GetTickCount(), 16u);
    headless::SetFrameStep(0);
    PresentFilled(0, grey);
    EXPECT_EQ(GetTickCount(), 16u);
    // Twice 0x80000000 is 2 to the 32nd, which wraps a 32-bit clock back to where it was.
    headless::SetFrameStep(0x80000000u);
    PresentFilled(0, grey);
    PresentFilled(0, grey);
    EXPECT_EQ(GetTickCount(), 16u);  // all the way round
    // Frames are counted even when the step is zero.
    EXPECT_EQ(headless::Presents(), 4u);
}

TEST_F(Headless, WaitingJumpsToTheNextActionAndThenCloses)
{
    int called = 0;
    headless::SetScript(headless::Script()
                            .AtMs(300).Call([&] { ++called; })
                            .AtFrame(100).Activate());
    plat::backend::WaitEvent();
    // With nothing due, the wait moves the clock to the next timed action instead of sleeping.
    EXPECT_EQ(GetTickCount(), 300u);
    EXPECT_TRUE(Drain().empty());
    EXPECT_EQ(called, 1);

    // A frame-scheduled action comes early rather than never.
    plat::backend::WaitEvent();
    // Nobody presents frames during a wait, so frame 100 would never arrive; the wait brings the
    // action forward.
    auto got = Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, Event::Activate);

    // With the script used up no event could ever end the wait, so it ends with Close and a
    // waiting program can finish.
    plat::backend::WaitEvent();
    got = Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, Event::Close);
    EXPECT_EQ(headless::Waits(), 3u);
}

TEST_F(Headless, RunningPastTheLimitClosesOncePerFrame)
{
    // The frame limit of 3 is the one reached here: the third present sets off the Close.
    headless::SetScript(headless::Script().Limits(1000, 3));
    const auto grey = Grey();
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(Drain().empty());
        PresentFilled(0, grey);
    }
    auto got = Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, Event::Close);
    // Only one Close for a frame; otherwise a loop that polls until nothing is left would never
    // end.
    EXPECT_TRUE(Drain().empty());
    // A program that ignored the first Close is asked again at its next frame.
    PresentFilled(0, grey);
    EXPECT_EQ(Drain().size(), 1u);
}

TEST_F(Headless, AScriptedFaultIsArmedOnTime)
{
    headless::SetScript(headless::Script().AtMs(100).Call([] { plat::ArmFault({"_lopen", "", HFILE_ERROR, 0, -1}); }));
    Drain();
    // On Linux this names the running program, so the file is there to open and a failure can only
    // come from the armed fault.
    const std::string self = "/proc/self/exe";
    HFILE f = _lopen(self.c_str(), OF_READ);
    EXPECT_NE(f, HFILE_ERROR);
    _lclose(f);
    headless::AdvanceTicks(100);
    // The clock alone is not relied on to run the action: polling lets the script arm the fault.
    Drain();
    EXPECT_EQ(_lopen(self.c_str(), OF_READ), HFILE_ERROR);
}

TEST_F(Headless, FramesKeepPixelsPaletteAndTick)
{
    auto palette = Grey();
    palette[7] = {0x12, 0x34, 0x56, 0};
    std::vector<uint8_t> pixels(700 * 480, 0);  // a pitch wider than the frame
    // The last visible pixel, column 639 of row 479. Rows lie 700 bytes apart, so the byte after
    // it is padding and must not turn up in the frame.
    pixels[479 * 700 + 639] = 7;
    pixels[479 * 700 + 640] = 9;  // past the visible row: not part of the frame
    headless::SetTicks(5);
    plat::backend::Present(pixels, 700, 640, 480, palette, {0, 480});
    ASSERT_EQ(headless::Frames().size(), 1u);
    const auto& f = headless::Frames().back();
    EXPECT_EQ(f.index, 0u);
    // The time at which the frame was presented, before the 16 ms step that follows it.
    EXPECT_EQ(f.tick, 5u);
    EXPECT_EQ(f.Pixel(639, 479), 0x123456u);
    EXPECT_EQ(f.Pixel(0, 0), 0u);
    // Outside the frame the answer is 0. The padding byte, index 9, would have shown as 0x090909.
    EXPECT_EQ(f.Pixel(640, 479), 0u);
    EXPECT_EQ(f.Pixel(-1, 0), 0u);
}

TEST_F(Headless, OnlyTheLastFramesAreKeptWhenAsked)
{
    headless::CaptureFrames(true, 3);
    const auto grey = Grey();
    for (int i = 0; i < 5; ++i) PresentFilled(static_cast<uint8_t>(i * 10), grey);
    ASSERT_EQ(headless::Frames().size(), 3u);
    // Five frames with room for three leave 2, 3 and 4. Frame 2 was filled with index 20, grey
    // 0x14, and frame 4 with index 40, grey 0x28.
    EXPECT_EQ(headless::Frames().front().index, 2u);
    EXPECT_EQ(headless::Frames().front().Pixel(3, 3), 0x141414u);
    EXPECT_EQ(headless::Frames().back().Pixel(3, 3), 0x282828u);

    headless::CaptureFrames(false);
    PresentFilled(0, grey);
    // Switching capture off keeps the frames already held, and presents are still counted.
    EXPECT_EQ(headless::Frames().size(), 3u);
    EXPECT_EQ(headless::Presents(), 6u);
}

TEST_F(Headless, KeptFramesStayInOrderWhenTheLimitChanges)
{
    const auto grey = Grey();
    // Reads by subscript, so it checks that position 0 is the oldest frame even after older ones
    // have been dropped.
    auto indices = [] {
        std::vector<uint64_t> v;
        for (size_t i = 0; i < headless::Frames().size(); ++i) v.push_back(headless::Frames()[i].index);
        return v;
    };
    headless::CaptureFrames(true, 3);
    for (int i = 0; i < 7; ++i) PresentFilled(0, grey);
    EXPECT_EQ(indices(), (std::vector<uint64_t>{4, 5, 6}));
    // Raising the limit after frames were dropped must keep the three that are left in order and
    // add new ones behind them.
    headless::CaptureFrames(true, 5);
    for (int i = 0; i < 2; ++i) PresentFilled(0, grey);
    EXPECT_EQ(indices(), (std::vector<uint64_t>{4, 5, 6, 7, 8}));
    PresentFilled(0, grey);
    EXPECT_EQ(indices(), (std::vector<uint64_t>{5, 6, 7, 8, 9}));
    headless::CaptureFrames(true, 2);
    // A lower limit takes effect at once, without waiting for another present.
    EXPECT_EQ(indices(), (std::vector<uint64_t>{8, 9}));
    // A limit of 0 means no limit: the two held frames stay and the new one joins them.
    headless::CaptureFrames(true, 0);
    PresentFilled(0, grey);
    EXPECT_EQ(indices(), (std::vector<uint64_t>{8, 9, 10}));
}

TEST_F(Headless, ExpansionFollowsBothPitchesAndStopsWhereTheSourceEnds)
{
    std::array<PALETTEENTRY, 256> palette{};
    palette[1] = {0xAA, 0xBB, 0xCC, 0xFF};  // the flags byte never shows
    palette[2] = {0x01, 0x02, 0x03, 0};
    // Three rows of two pixels, four bytes apart, but only two and a half rows present.
    const std::vector<uint8_t> src = {1, 2, 9, 9, 2, 1, 9, 9, 1};
    // The filler shows what was not written: the third column, which lies beyond the width, and
    // the whole last row. That row starts at byte 8 and needs two bytes, but the source has only
    // nine, so not even its first pixel is written.
    std::vector<uint32_t> dst(3 * 3, 0xDEADBEEF);
    plat::ExpandPixels(src, 4, 2, 3, plat::ExpandPalette(palette), dst, 3);
    const std::vector<uint32_t> want = {0xAABBCC, 0x010203, 0xDEADBEEF, 0x010203, 0xAABBCC, 0xDEADBEEF,
                                        0xDEADBEEF, 0xDEADBEEF, 0xDEADBEEF};
    EXPECT_EQ(dst, want);
}

TEST_F(Headless, FramesArePngPictures)
{
    headless::CaptureFrames(true);
    auto palette = Grey();
    palette[1] = {255, 0, 0, 0};
    std::vector<uint8_t> pixels(640 * 480, 1);
    plat::backend::Present(pixels, 640, 640, 480, palette, {0, 480});
    const std::vector<uint8_t> file = headless::Frames().back().Png();

    // Signature, IHDR with 640 x 480 truecolour, then one IDAT.
    const uint8_t head[] = {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                            0, 0, 2, 0x80, 0, 0, 1, 0xE0, 8, 2};
    ASSERT_GT(file.size(), sizeof head + 8 + 12);
    EXPECT_TRUE(std::equal(std::begin(head), std::end(head), file.begin()));
    // The signature takes 8 bytes and the IHDR chunk 25: length 4, type 4, data 13, checksum 4.
    const size_t idat = 8 + 25;
    const size_t idatSize = size_t{file[idat]} << 24 | size_t{file[idat + 1]} << 16 |
                            size_t{file[idat + 2]} << 8 | file[idat + 3];
    ASSERT_TRUE(std::equal(file.begin() + idat + 4, file.begin() + idat + 8, "IDAT"));
    // A chunk has 12 bytes besides its data. The last 12 are an empty closing chunk, so nothing
    // else can follow the picture data.
    ASSERT_EQ(file.size(), idat + 12 + idatSize + 12);
    // Each row is one filter byte and 640 pixels of three bytes: 480 * 1921 = 922080.
    const size_t raw = 480 * (1 + 640 * 3);
    EXPECT_LT(idatSize, raw / 50);  // one colour compresses to next to nothing

    // Every row inflates to filter 0 and red pixels; the checksums hold.
    std::vector<uint8_t> rows(raw + 1);
    // Goes in as the room available and comes back as the bytes written. With one byte to spare, a
    // picture one byte too long shows up as a wrong length.
    uLongf got = rows.size();
    ASSERT_EQ(uncompress(rows.data(), &got, file.data() + idat + 8, static_cast<uLong>(idatSize)), Z_OK);
    ASSERT_EQ(got, raw);
    for (size_t y = 0; y < 480; ++y) {
        const uint8_t* row = rows.data() + y * (1 + 640 * 3);
        ASSERT_EQ(row[0], 0) << y;
        for (size_t x = 0; x < 640; ++x)
            ASSERT_TRUE(row[1 + 3 * x] == 255 && row[2 + 3 * x] == 0 && row[3 + 3 * x] == 0) << x << "," << y;
    }
    // The checksum covers the chunk's type and data but not its length, hence the start at chunk +
    // 4 and the 4 + size bytes. The stored value follows the data, high byte first.
    const auto crcOf = [&](size_t chunk, size_t size) {
        const size_t at = chunk + 8 + size;
        const uint32_t stored = uint32_t{file[at]} << 24 | uint32_t{file[at + 1]} << 16 |
                                uint32_t{file[at + 2]} << 8 | file[at + 3];
        return std::pair(static_cast<uint32_t>(crc32(0, file.data() + chunk + 4, static_cast<uInt>(4 + size))), stored);
    };
    for (const auto& [computed, stored] : {crcOf(8, 13), crcOf(idat, idatSize), crcOf(idat + 12 + idatSize, 0)})
        EXPECT_EQ(computed, stored);
}

TEST_F(Headless, ResetForgetsEverything)
{
    headless::SetTicks(77);
    headless::SetScript(headless::Script().AtMs(0).Close());
    // Keeps the message box's line out of the test's own output.
    testing::internal::CaptureStderr();
    OutputDebugStringA("x\n");
    MessageBoxA(NULL, "t", "c", MB_OK);
    testing::internal::GetCapturedStderr();
    PresentFilled(0, Grey());
    // Armed but not used up, so the _lopen at the end succeeds only if the reset dropped it.
    plat::ArmFault({"_lopen", "", HFILE_ERROR, 0, -1});
    harness::FreshStart();
    EXPECT_EQ(GetTickCount(), 0u);
    // The Close was due before the reset and never polled; it must not reach the next test.
    EXPECT_TRUE(Drain().empty());
    EXPECT_TRUE(plat::DebugLines().empty());
    EXPECT_TRUE(headless::MessageBoxes().empty());
    EXPECT_TRUE(headless::Frames().empty());
    EXPECT_EQ(headless::Presents(), 0u);
    HFILE f = _lopen("/proc/self/exe", OF_READ);
    EXPECT_NE(f, HFILE_ERROR);
    _lclose(f);
}

TEST_F(Headless, OpeningAndModeFailuresSayWhy)
{
    headless::FailSetMode("no display");
    std::string why;
    EXPECT_FALSE(plat::backend::SetMode(640, 480, why));
    // The reason comes back in the caller's string, and the failed call leaves no mode set.
    EXPECT_EQ(why, "no display");
    EXPECT_FALSE(headless::ModeSet());

    headless::FailOpenWindow("no display here");
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "plomek";
    RegisterClassA(&wc);
    HWND h = CreateWindowExA(0, "plomek", "t", WS_POPUP, 0, 0, 640, 480, NULL, NULL, NULL, NULL);
    // The backend's window is opened by ShowWindow, not at creation, so that is where the failure
    // is reported.
    testing::internal::CaptureStderr();
    ShowWindow(h, SW_SHOW);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no display here"), std::string::npos);
    EXPECT_FALSE(headless::WindowOpen());
}

}  // namespace

TEST_F(Headless, ATakenDisplayReachesTheLayerAsAnEventInItsTurn)
{
    // Two actions share time 0 and must come out as written, the key before the loss. The second
    // loss is an event of its own ten ticks later, not merged with the first.
    headless::SetScript(headless::Script().AtMs(0).Hold('A').LoseSurfaces().AtMs(10).LoseSurfaces());
    auto got = Drain();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].kind, Event::KeyDown);
    EXPECT_EQ(got[1].kind, Event::DisplayLost);
    headless::AdvanceTicks(10);
    got = Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, Event::DisplayLost);
}
