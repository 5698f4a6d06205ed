// The replay file as another program would meet it: a game recorded here, then cut, damaged, of
// another version, grown too large, or with steps after its end; each read gives its own reason
// and never more than that.
#include <gtest/gtest.h>

#include <windows.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game/clock.h"
#include "game/fixture.h"
#include "game/keyboard.h"
#include "game/replay.h"
#include "render/frame.h"

namespace {

// A short game recorded step by step as the main loop would: frames with keys held now and then,
// a pause, the sound turned off; the clock moving on between frames.
std::vector<uint8_t> RecordShortGame()
{
    StartPlayingAt(1000);
    g_bReplayShown = FALSE;
    StartRecording();
    for (int i = 0; i < 300; i++) {
        BeginStep(STEP_FRAME, 0);
        RecordHeldKeys(i % 40 < 10 ? 1u << KEY_RIGHT : 0);
        ReadTicks();
        ReadTicks();
        headless::AdvanceTicks(i % 3 == 0 ? 17 : 16);
        if (i == 150) {
            BeginStep(STEP_PRESS, KEY_SOUND);
            BeginStep(STEP_PAUSED, 0);
            ReadTicks();
        }
    }
    EndRecording(END_QUIT);
    DWORD cb = 0;
    const BYTE* pb = RecordedReplay(&cb);
    EXPECT_NE(pb, nullptr);
    return pb ? std::vector<uint8_t>(pb, pb + cb) : std::vector<uint8_t>();
}

uint32_t Le32(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

void PutLe32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The checksum made right again after a change, so that the reader looks further in.
void Reseal(std::vector<uint8_t>& b)
{
    PutLe32(b, b.size() - 4, static_cast<uint32_t>(crc32(0, b.data(), static_cast<uInt>(b.size() - 4))));
}

// Where the header keeps the size of the steps, and where the start state begins.
constexpr size_t kStart = 8 + 2 + 16;
constexpr size_t kBodySizeAt = kStart + 31 * 4;

struct BadCase {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* why;   // the reason given, in part
};

const BadCase kBad[] = {
    {"empty", [](auto& b) { b.clear(); }, "cut short"},
    {"the magic only", [](auto& b) { b.resize(8); }, "cut short"},
    {"the header cut", [](auto& b) { b.resize(kBodySizeAt); }, "cut short"},
    {"half of it", [](auto& b) { b.resize(b.size() / 2); }, "cut short"},
    {"the checksum cut", [](auto& b) { b.pop_back(); }, "cut short"},
    {"another program's", [](auto& b) { b[0] = 'X'; }, "not a replay"},
    {"format 2", [](auto& b) { b[8] = 2; }, "format 2"},
    {"a byte of a step changed", [](auto& b) { b[kBodySizeAt + 10] ^= 0x40; }, "checksum"},
    {"a byte of the start changed", [](auto& b) { b[kStart + 4] ^= 1; }, "checksum"},
    {"bytes after the checksum", [](auto& b) { b.push_back(0); }, "past its end"},
    {"far too large", [](auto& b) { b.resize(3 * 1024 * 1024); }, "far too large"},
    {"a step after the end",
     [](auto& b) {
         b.insert(b.end() - 4, {2, 0});   // a frame that reads nothing
         PutLe32(b, kBodySizeAt, Le32(b, kBodySizeAt) + 2);
         Reseal(b);
     },
     "past its end"},
    {"a step of no kind",
     [](auto& b) {
         b[kBodySizeAt + 4] = 0x7F;
         Reseal(b);
     },
     "does not know"},
    {"a piece of no shape",
     [](auto& b) {
         PutLe32(b, kStart + 3 * 4, 9);
         Reseal(b);
     },
     "start"},
    {"steps longer than the file",
     [](auto& b) {
         PutLe32(b, kBodySizeAt, Le32(b, kBodySizeAt) + 100);
         Reseal(b);
     },
     "cut short"},
    {"a run of frames with its bits cut",
     [](auto& b) {
         // Every step is one frame of a run with no bits: the run claims frames the file lacks.
         std::vector<uint8_t> steps = {5, 0x90, 0x4E, 16, 0, 2, 0, 0, 0, 0, 0};
         b.resize(kBodySizeAt + 4);
         PutLe32(b, kBodySizeAt, static_cast<uint32_t>(steps.size()));
         b.insert(b.end(), steps.begin(), steps.end());
         b.insert(b.end(), 4, 0);
         Reseal(b);
     },
     "cut short"},
};

TEST(ReplayFile, OursIsReadAndItsChecksumIsZlibs)
{
    std::vector<uint8_t> b = RecordShortGame();
    ASSERT_GT(b.size(), kBodySizeAt + 8);
    char why[160] = "";
    EXPECT_TRUE(LoadReplay(b.data(), static_cast<DWORD>(b.size()), why, sizeof(why))) << why;
    EXPECT_EQ(Le32(b, b.size() - 4), static_cast<uint32_t>(crc32(0, b.data(), static_cast<uInt>(b.size() - 4))));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data()) + 10), PLOMEK_VERSION);
    REPLAYRESULT ended{};
    EndedResult(&ended);
    EXPECT_EQ(ended.nEnd, END_QUIT);
    EXPECT_EQ(ended.dwFrames, 300u);
}

TEST(ReplayFile, EachBadFileIsRefusedWithItsReason)
{
    const std::vector<uint8_t> good = RecordShortGame();
    for (const BadCase& c : kBad) {
        std::vector<uint8_t> b = good;
        c.damage(b);
        char why[160] = "";
        EXPECT_FALSE(LoadReplay(b.data(), static_cast<DWORD>(b.size()), why, sizeof(why))) << c.name;
        EXPECT_NE(std::string(why).find(c.why), std::string::npos) << c.name << ": " << why;
    }
}

}  // namespace
