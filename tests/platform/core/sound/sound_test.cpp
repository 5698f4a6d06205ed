// PlaySoundA over the headless output: which WAV files it plays and how it reads them, mute, and an
// output that is missing or fails, which costs one line for the debugger and nothing else.
#include <gtest/gtest.h>

#include <windows.h>
#include <mmsystem.h>

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/codecs/bytes.h"
#include "core/launch/options.h"
#include "core/sound/sound.h"
#include "core/testing/testing.h"
#include "headless/headless.h"
#include "support/fresh_start.h"
#include "support/scratch.h"

namespace {

// The recipe for a WAV file. The defaults describe a correct one, 16-bit mono PCM at 16 kHz, so a
// case names only what it changes.
struct WaveShape {
    // Tag 1 is plain PCM, the only one that the cases below expect to play.
    uint16_t tag = 1, channels = 1;
    uint32_t rate = 16000;
    uint16_t bits = 16;
    uint32_t frames = 100;
    // Added to the correct block size in the format chunk, to make the header contradict itself.
    int16_t  blockAlignDelta = 0;
    int32_t  dataSizeDelta = 0;  // what the data chunk claims beyond what it holds
    // Puts a LIST chunk ahead of the format, which a reader has to step over.
    bool     extraChunkFirst = false;
};

// Takes exactly four characters and leaves out the terminating zero; a shorter tag would be read
// past its end.
void Append(std::vector<uint8_t>& out, const char* tag)
{
    out.insert(out.end(), tag, tag + 4);
}

// Builds the file in memory: the body from "WAVE" onwards first, then the RIFF header, whose size
// field needs the finished body. The deltas bend only what the header claims; the sample bytes
// always number frames times frameBytes.
std::vector<uint8_t> Wave(const WaveShape& w)
{
    // Bytes for one sample of every channel: 16-bit stereo gives 2 * 16 / 8 = 4.
    const uint32_t frameBytes = w.channels * w.bits / 8u;
    std::vector<uint8_t> body;
    Append(body, "WAVE");
    if (w.extraChunkFirst) {
        Append(body, "LIST");
        plat::AppendLe32(body, 3);  // an odd length, padded to an even one
        // The fourth byte is the padding, not counted in the size of 3. A reader that skips only 3
        // bytes lands one short and misses the format chunk.
        body.insert(body.end(), {'a', 'b', 'c', 0});
    }
    Append(body, "fmt ");
    plat::AppendLe32(body, 16);
    plat::AppendLe16(body, w.tag);
    plat::AppendLe16(body, w.channels);
    plat::AppendLe32(body, w.rate);
    plat::AppendLe32(body, w.rate * frameBytes);
    plat::AppendLe16(body, static_cast<uint32_t>(static_cast<int>(frameBytes) + w.blockAlignDelta));
    plat::AppendLe16(body, w.bits);
    Append(body, "data");
    // The default holds 200 bytes. A delta of -1 claims 199, which is 99 whole frames and half of
    // another; a delta of 1000 claims 1200, far past the end of the file.
    plat::AppendLe32(body, static_cast<uint32_t>(static_cast<int64_t>(w.frames * frameBytes) + w.dataSizeDelta));
    for (uint32_t i = 0; i < w.frames * frameBytes; ++i) body.push_back(static_cast<uint8_t>(i * 7));
    std::vector<uint8_t> file = {'R', 'I', 'F', 'F'};
    // Counts what follows this field, so it is the file's length less 8.
    plat::AppendLe32(file, static_cast<uint32_t>(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

// A file to build, whether it must be accepted, and how many whole frames must then be found.
struct ParseCase {
    const char* name;
    WaveShape   wave;
    bool        plays;
    size_t      frames;
};

// 8 and 48 kHz are accepted and 4 and 96 kHz refused. A data size that is off costs at most the
// unfinished frame, while a block size that disagrees with the channels and bits refuses the file.
// No samples at all is still a sound, with 0 frames.
const ParseCase kParses[] = {
    {"16-bit mono", {}, true, 100},
    {"8-bit mono", {.bits = 8}, true, 100},
    {"16-bit stereo", {.channels = 2}, true, 100},
    {"8 kHz", {.rate = 8000}, true, 100},
    {"48 kHz", {.rate = 48000}, true, 100},
    {"a chunk before the format, odd in length", {.extraChunkFirst = true}, true, 100},
    {"a data chunk claiming more than the file holds", {.dataSizeDelta = 1000}, true, 100},
    {"a data chunk ending inside a frame", {.dataSizeDelta = -1}, true, 99},
    {"no samples", {.frames = 0}, true, 0},
    {"compressed", {.tag = 2}, false, 0},
    {"floating point", {.tag = 3, .bits = 32}, false, 0},
    {"24-bit", {.bits = 24}, false, 0},
    {"three channels", {.channels = 3}, false, 0},
    {"too slow", {.rate = 4000}, false, 0},
    {"too fast", {.rate = 96000}, false, 0},
    {"a block size that does not fit the frame", {.blockAlignDelta = 2}, false, 0},
};

TEST(Wave, ReadsPlainPcmAndNothingPastTheFile)
{
    for (const ParseCase& c : kParses) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> file = Wave(c.wave);
        const auto pcm = plat::ParseWave(file);
        // An ASSERT, because after a mismatch the lines below could dereference an empty result.
        ASSERT_EQ(pcm.has_value(), c.plays);
        if (!pcm) continue;
        EXPECT_EQ(pcm->Frames(), c.frames);
        EXPECT_EQ(pcm->rate, static_cast<int>(c.wave.rate));
        // The samples are a view into the file's own bytes and not a copy, so the file must
        // outlive pcm. Both ends are checked, which catches a claimed data size that was believed
        // beyond the end.
        EXPECT_GE(pcm->bytes.data(), file.data());
        EXPECT_LE(pcm->bytes.data() + pcm->bytes.size(), file.data() + file.size());
    }
}

TEST(Wave, CutFilesAndOtherFilesAreRefused)
{
    // 44 bytes come before the samples: 12 for RIFF, size and "WAVE", 24 for the format chunk and
    // 8 for the data chunk's header.
    const std::vector<uint8_t> whole = Wave({});
    // Cut anywhere before the samples, nothing plays; the format must come before the data.
    for (size_t size = 0; size < 44; ++size)
        EXPECT_FALSE(plat::ParseWave(std::span(whole).first(size))) << size;
    std::vector<uint8_t> notWave = whole;
    // Byte 8 is the first letter of "WAVE", behind the RIFF tag and its size.
    notWave[8] = 'X';
    EXPECT_FALSE(plat::ParseWave(notWave));
    std::vector<uint8_t> dataFirst = whole;
    // Offset 12 holds the "fmt " tag. Renamed, that chunk becomes a data chunk with no format
    // before it.
    std::copy_n("data", 4, dataFirst.begin() + 12);
    EXPECT_FALSE(plat::ParseWave(dataFirst));
}

// 8-bit samples are unsigned with silence at 128 and are scaled by 256: 255 gives 127 * 256 =
// 32512. 16-bit samples are signed and little-endian, and the two channels are averaged: 0x10 and
// 0x30 give 0x20.
TEST(Wave, FramesReadAsOneSignedSample)
{
    const uint8_t mono8[] = {0, 128, 255};
    const uint8_t stereo16[] = {0x00, 0x80, 0xFF, 0x7F, 0x10, 0x00, 0x30, 0x00};
    const plat::backend::Pcm a{mono8, 8000, 8, 1};
    EXPECT_EQ(a.Frames(), 3u);
    EXPECT_EQ(a.Frame(0), -32768);
    EXPECT_EQ(a.Frame(1), 0);
    EXPECT_EQ(a.Frame(2), 32512);
    const plat::backend::Pcm b{stereo16, 8000, 16, 2};
    EXPECT_EQ(b.Frames(), 2u);
    EXPECT_EQ(b.Frame(0), 0);  // -32768 and 32767 meet in the middle
    EXPECT_EQ(b.Frame(1), 0x20);
}

// Mute can come from the launch options or from the environment, and both outlive a test. They are
// cleared before each test and again after it, so neither an earlier test nor the caller's shell
// can silence a sound expected here.
class PlaySound : public ::testing::Test {
protected:
    void SetUp() override
    {
        harness::FreshStart();
        plat::LaunchSoundOptions() = {};
        unsetenv("PLOMEK_MUTE");
    }
    void TearDown() override
    {
        plat::LaunchSoundOptions() = {};
        unsetenv("PLOMEK_MUTE");
    }
    // Only a pointer is passed, no length, so the player has to take the size from the RIFF
    // header. With SND_ASYNC the call does not wait for the end, so the caller keeps the bytes
    // alive.
    BOOL Play(const std::vector<uint8_t>& file)
    {
        return PlaySoundA(reinterpret_cast<LPCSTR>(file.data()), NULL, SND_MEMORY | SND_ASYNC | SND_NODEFAULT);
    }
    // 100 frames at 16 kHz, about 6 ms. As a member it lasts as long as the test that plays it.
    const std::vector<uint8_t> tone_ = Wave({});
};

TEST_F(PlaySound, TakesAWaveFromMemoryOrAFileAndNothingElse)
{
    const support::ScratchFolder scratch("plomek-sound");
    const std::string path = (scratch / "tone.wav").string();
    // The unnamed stream is destroyed at the end of this statement, so the file is written out and
    // closed before anything plays it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(tone_.data()), tone_.size());
    std::vector<uint8_t> notRiff = tone_;
    notRiff[0] = 'X';
    const struct {
        const char* name;
        LPCSTR      sound;
        DWORD       flags;
        BOOL        result;
        // How many sounds this one call adds at the output; the count runs on through all the
        // cases.
        size_t      recorded;
    } kCases[] = {
        {"from memory", reinterpret_cast<LPCSTR>(tone_.data()), SND_MEMORY | SND_ASYNC | SND_NODEFAULT, TRUE, 1},
        {"from a file", path.c_str(), SND_FILENAME | SND_ASYNC | SND_NODEFAULT, TRUE, 1},
        {"the file again, read once", path.c_str(), SND_FILENAME | SND_ASYNC, TRUE, 1},
        {"a file that is not there", "/nonexistent/x.wav", SND_FILENAME | SND_ASYNC | SND_NODEFAULT, FALSE, 0},
        {"a folder", "/tmp", SND_FILENAME | SND_ASYNC | SND_NODEFAULT, FALSE, 0},
        {"memory that is no WAV", reinterpret_cast<LPCSTR>(notRiff.data()), SND_MEMORY | SND_ASYNC, FALSE, 0},
        {"neither memory nor a file", path.c_str(), SND_ASYNC, FALSE, 0},
        {"both", path.c_str(), SND_MEMORY | SND_FILENAME | SND_ASYNC, FALSE, 0},
        {"a way this layer does not know", path.c_str(), SND_FILENAME | SND_ASYNC | 0x8, FALSE, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const size_t before = headless::Sounds().size();
        EXPECT_EQ(PlaySoundA(c.sound, NULL, c.flags), c.result);
        // An ASSERT, since back() below needs at least one recorded sound.
        ASSERT_EQ(headless::Sounds().size(), before + c.recorded);
        if (c.recorded) {
            EXPECT_EQ(headless::Sounds().back().frames, 100u);
            EXPECT_EQ(headless::Sounds().back().rate, 16000);
        }
    }
    // With the file gone, only a copy kept from the earlier plays can make the next call succeed.
    std::filesystem::remove(path);
    // The file was read at its first play and kept: gone now, it still plays.
    EXPECT_TRUE(PlaySoundA(path.c_str(), NULL, SND_FILENAME | SND_ASYNC));
    EXPECT_EQ(headless::AudioOpens(), 1) << "one output for the whole run";
    // The refused calls above answered FALSE and nothing more; a bad file is no reason for a debug
    // line.
    EXPECT_TRUE(plat::DebugLines().empty());
}

TEST_F(PlaySound, NullStopsWhatPlaysAndWithoutAsyncItWaitsForTheEnd)
{
    EXPECT_TRUE(PlaySoundA(NULL, NULL, 0));
    EXPECT_EQ(headless::SoundStops(), 0) << "nothing to stop before the first sound";
    ASSERT_TRUE(Play(tone_));
    EXPECT_TRUE(PlaySoundA(NULL, NULL, 0));
    EXPECT_EQ(headless::SoundStops(), 1);

    // 1600 frames at 8000 a second last 0.2 s, long enough to tell waiting from returning at once.
    const std::vector<uint8_t> fifthOfASecond = Wave({.rate = 8000, .frames = 1600});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(PlaySoundA(reinterpret_cast<LPCSTR>(fifthOfASecond.data()), NULL, SND_MEMORY));
    // Only a lower bound: a busy machine may take longer, but a call that returns sooner did not
    // wait.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
}

// An empty variable and "0" both leave the sound on, so merely being set does not mute.
TEST_F(PlaySound, MutedByTheOptionOrTheEnvironmentPlaysNothingAndOpensNothing)
{
    const struct {
        const char* name;
        bool        option;
        const char* env;
        bool        muted;
    } kCases[] = {
        {"--mute", true, nullptr, true},
        {"PLOMEK_MUTE=1", false, "1", true},
        {"PLOMEK_MUTE=0", false, "0", false},
        {"PLOMEK_MUTE empty", false, "", false},
        {"neither", false, nullptr, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // The counts below are for one case alone, so sounds and opened outputs must start from
        // zero each time.
        harness::FreshStart();
        plat::LaunchSoundOptions().mute = c.option;
        if (c.env) setenv("PLOMEK_MUTE", c.env, 1);
        else unsetenv("PLOMEK_MUTE");
        EXPECT_TRUE(Play(tone_)) << "muted is played, silently";
        EXPECT_EQ(headless::Sounds().size(), c.muted ? 0u : 1u);
        // Muting is decided before the output is opened, so a muted run never touches the device.
        EXPECT_EQ(headless::AudioOpens(), c.muted ? 0 : 1);
        // Holds for the muted cases too: the file is looked for first, and mute does not turn a
        // failure into TRUE.
        EXPECT_FALSE(PlaySoundA("/nonexistent/x.wav", NULL, SND_FILENAME | SND_ASYNC)) << "a missing file still says so";
    }
}

// The first failure is final. Even the case with one failing write hears none of its six sounds,
// so the output is not tried again, and five further failures do not add five further lines.
TEST_F(PlaySound, AMissingOrFailingOutputMeansSilenceAfterOneDebugLine)
{
    const struct {
        const char* name;
        plat::Fault fault;         // armed before the first sound
        int         failAudioAt;   // the backend reports its device gone from this sound on; -1 never
        size_t      heard;         // sounds that reached the output of the six played
    } kCases[] = {
        {"no output to open", {"waveOutOpen", "", 1, 0, -1}, -1, 0},
        {"writes failing from the third sound", {"waveOutWrite", "", 1, 2, -1}, -1, 2},
        {"one write failing", {"waveOutWrite", "", 1, 0, 1}, -1, 0},
        {"the device gone after the first sound", {}, 1, 1},
        {"no device from the start", {}, 0, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        harness::FreshStart();
        // The two cases about a lost device leave the operation empty and arm nothing; FailAudio
        // does their work inside the loop.
        if (!c.fault.operation.empty()) plat::ArmFault(c.fault);
        // Has to start before the first sound, as the line may be written during any of the six
        // plays.
        testing::internal::CaptureStderr();
        for (int i = 0; i < 6; ++i) {
            if (i == c.failAudioAt) headless::FailAudio("the device went away");
            // Success comes first and then only failure: with heard at 2, plays 0 and 1 return
            // TRUE and plays 2 to 5 FALSE.
            EXPECT_EQ(Play(tone_), i < static_cast<int>(c.heard)) << i;
        }
        // The same text goes to standard error and to the debug lines, once each. The check for
        // empty avoids indexing a list with nothing in it; the count itself is asserted below.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), plat::DebugLines().empty() ? "" : plat::DebugLines()[0]);
        EXPECT_EQ(headless::Sounds().size(), c.heard);
        ASSERT_EQ(plat::DebugLines().size(), 1u);
        EXPECT_EQ(plat::DebugLines()[0].rfind("no sound: ", 0), 0u) << plat::DebugLines()[0];
        EXPECT_EQ(plat::DebugLines()[0].back(), '\n');
        EXPECT_TRUE(PlaySoundA(NULL, NULL, 0)) << "stopping nothing still works";
    }
}

}  // namespace
