// The SDL backend's sound on SDL's disk driver, which writes what it plays to a file at a sound
// card's pace: a sound is heard whole, and blended within its own range at another rate; one that
// takes another's place fades it out without a click, a stop leaves silence, and a driver that is
// not there is reported once it is known.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "core/backend.h"
#include "sdl/audio.h"
#include "support/scratch.h"

namespace {

using namespace std::chrono_literals;

// A 16-bit mono tone, already faded in and out, as the game's own effects are.
std::vector<uint8_t> Tone(double hertz, double seconds, int rate, double level)
{
    const int frames = static_cast<int>(seconds * rate);
    std::vector<uint8_t> bytes;
    for (int i = 0; i < frames; ++i) {
        const double edge = std::min({1.0, i / (0.005 * rate), (frames - 1 - i) / (0.005 * rate)});
        const auto s = static_cast<int16_t>(std::lround(level * 32767 * edge * std::sin(2 * M_PI * hertz * i / rate)));
        bytes.push_back(static_cast<uint8_t>(s & 0xFF));
        bytes.push_back(static_cast<uint8_t>((s >> 8) & 0xFF));
    }
    return bytes;
}

plat::backend::Pcm Mono16(const std::vector<uint8_t>& bytes, int rate)
{
    return {bytes, rate, 16, 1};
}

// What the disk driver wrote, as the samples the backend asked SDL for (16-bit mono).
std::vector<int16_t> Recorded(const std::string& path)
{
    const std::string raw = support::ReadFile(path);
    std::vector<int16_t> samples(raw.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(static_cast<uint8_t>(raw[2 * i]) | static_cast<uint8_t>(raw[2 * i + 1]) << 8);
    return samples;
}

int Peak(const std::vector<int16_t>& s, size_t from, size_t to)
{
    int peak = 0;
    for (size_t i = from; i < std::min(to, s.size()); ++i) peak = std::max(peak, std::abs(int{s[i]}));
    return peak;
}

// 16-bit mono bytes holding one level throughout.
std::vector<uint8_t> Level(int16_t level, int frames)
{
    std::vector<uint8_t> bytes;
    for (int i = 0; i < frames; ++i) {
        bytes.push_back(static_cast<uint8_t>(level & 0xFF));
        bytes.push_back(static_cast<uint8_t>((level >> 8) & 0xFF));
    }
    return bytes;
}

class SdlAudio : public ::testing::Test {
protected:
    // The recording once `done` says it holds what the check needs; the driver writes at a sound
    // card's pace, so this waits for the device rather than for a guessed time.
    std::vector<int16_t> RecordedOnce(const std::function<bool(const std::vector<int16_t>&)>& done)
    {
        const auto start = std::chrono::steady_clock::now();
        std::vector<int16_t> s = Recorded(file_);
        while (!done(s) && std::chrono::steady_clock::now() - start < 10s) {
            std::this_thread::sleep_for(5ms);
            s = Recorded(file_);
        }
        EXPECT_TRUE(done(s)) << "the device wrote " << s.size() << " samples in 10 s";
        return s;
    }

    void SetUp() override
    {
        file_ = (scratch_ / "played.raw").string();
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", file_.c_str(), 1);
    }
    void TearDown() override
    {
        plat::sdl::CloseAudio();
    }
    support::ScratchFolder scratch_{"plomek-audio"};
    std::string file_;
};

TEST_F(SdlAudio, ASoundIsHeardAndANewOneFadesItOutWithoutAClick)
{
    const auto low = Tone(440, 0.4, 16000, 0.5);
    const auto high = Tone(660, 0.2, 22050, 0.5);
    std::string why;
    plat::backend::OpenAudio();
    ASSERT_TRUE(plat::backend::PlayPcm(Mono16(low, 16000), why)) << why;
    const auto first = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(200ms);
    // Halfway through the first, the second takes its place; then silence. A loaded machine
    // stretches the wait, so the second's end is reckoned from when it really came.
    ASSERT_TRUE(plat::backend::PlayPcm(Mono16(high, 22050), why)) << why;
    const auto between = std::chrono::duration<double>(std::chrono::steady_clock::now() - first).count();
    std::this_thread::sleep_for(400ms);
    plat::sdl::CloseAudio();

    const std::vector<int16_t> s = Recorded(file_);
    ASSERT_GT(s.size(), 22050u / 2) << "half a second at least was written";
    const size_t start = static_cast<size_t>(std::find_if(s.begin(), s.end(), [](int16_t v) { return v != 0; }) - s.begin());
    ASSERT_LT(start, s.size()) << "nothing but silence";
    EXPECT_LT(start, 22050u / 10) << "the first sound starts as the device does";
    EXPECT_GT(Peak(s, start, start + 22050 / 10), 32767 / 3) << "at its level";
    // No step between neighbouring samples larger than the tones themselves make, however the
    // two were joined (a 660 Hz tone at half level moves by at most about 3100 per sample).
    int jump = 0;
    for (size_t i = 1; i < s.size(); ++i) jump = std::max(jump, std::abs(s[i] - s[i - 1]));
    EXPECT_LT(jump, 4200);
    // After the second has ended, nothing.
    EXPECT_EQ(Peak(s, start + static_cast<size_t>(22050 * (between + 0.25)), s.size()), 0);
}

TEST_F(SdlAudio, SamplesFarApartAreBlendedWithinTheirRange)
{
    // Full swings from one sample to the next, at a rate the device must convert from: each sample
    // played lies between two of the sound's.
    std::vector<uint8_t> square;
    for (int i = 0; i < 16000 * 3 / 10; ++i) {
        const auto s = static_cast<int16_t>(i % 2 ? -30000 : 30000);
        square.push_back(static_cast<uint8_t>(s & 0xFF));
        square.push_back(static_cast<uint8_t>((s >> 8) & 0xFF));
    }
    std::string why;
    plat::backend::OpenAudio();
    ASSERT_TRUE(plat::backend::PlayPcm(Mono16(square, 16000), why)) << why;
    std::this_thread::sleep_for(400ms);
    plat::sdl::CloseAudio();

    const std::vector<int16_t> s = Recorded(file_);
    ASSERT_GT(Peak(s, 0, s.size()), 0) << "nothing but silence";
    EXPECT_LE(Peak(s, 0, s.size()), 30000);
}

TEST_F(SdlAudio, StopLeavesSilenceWithinAFewMilliseconds)
{
    const auto tone = Tone(440, 1.0, 16000, 0.5);
    std::string why;
    plat::backend::OpenAudio();
    ASSERT_TRUE(plat::backend::PlayPcm(Mono16(tone, 16000), why)) << why;
    const auto heard = [](const std::vector<int16_t>& s) { return Peak(s, 0, s.size()) > 32767 / 3; };
    const size_t atStop = RecordedOnce(heard).size();
    plat::backend::StopPcm();
    // Recorded past where the tone, a second long, would have ended.
    const std::vector<int16_t> s =
        RecordedOnce([atStop](const std::vector<int16_t>& r) { return r.size() > atStop + 22050 * 12 / 10; });
    plat::sdl::CloseAudio();

    size_t last = 0;
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i] != 0) last = i;
    ASSERT_GT(last, 0u);
    // What the device had taken before the stop may still play out; nothing after that.
    EXPECT_LT(last, atStop + 22050 * 3 / 10) << "stopped " << (last - atStop) * 1000 / 22050 << " ms after";
}

TEST_F(SdlAudio, TwoLoudSoundsTogetherStopAtFullScaleInsteadOfWrapping)
{
    // While the first fades under the second, the two add up past what 16 bits hold.
    const auto loud = Level(30000, 16000);
    std::string why;
    plat::backend::OpenAudio();
    ASSERT_TRUE(plat::backend::PlayPcm(Mono16(loud, 16000), why)) << why;
    const auto heard = [](const std::vector<int16_t>& s) { return Peak(s, 0, s.size()) > 0; };
    const size_t atSecond = RecordedOnce(heard).size();
    ASSERT_TRUE(plat::backend::PlayPcm(Mono16(loud, 16000), why)) << why;
    const std::vector<int16_t> s =
        RecordedOnce([atSecond](const std::vector<int16_t>& r) { return r.size() > atSecond + 22050 * 12 / 10; });
    plat::sdl::CloseAudio();

    EXPECT_GE(*std::min_element(s.begin(), s.end()), 0) << "a sum wrapped round to the negative side";
    EXPECT_EQ(*std::max_element(s.begin(), s.end()), 32767) << "the sum is held at full scale";
}

// SDL's threads for sound, by name: none while the device is closed.
int AudioThreads()
{
    int n = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        n += name.rfind("SDLAudio", 0) == 0;
    }
    return n;
}

TEST_F(SdlAudio, ADeviceQuietForASecondClosesAndTheNextSoundOpensItAgain)
{
    const auto tone = Tone(440, 0.2, 16000, 0.5);
    std::string why;
    plat::backend::OpenAudio();
    ASSERT_TRUE(plat::backend::PlayPcm(Mono16(tone, 16000), why)) << why;
    // Open while it plays, closed a second after.
    const auto start = std::chrono::steady_clock::now();
    while (AudioThreads() == 0 && std::chrono::steady_clock::now() - start < 5s) std::this_thread::sleep_for(1ms);
    ASSERT_GT(AudioThreads(), 0) << "the device opened";
    while (AudioThreads() > 0 && std::chrono::steady_clock::now() - start < 10s) std::this_thread::sleep_for(10ms);
    ASSERT_EQ(AudioThreads(), 0) << "a quiet device is closed: no thread of it wakes";
    EXPECT_GE(std::chrono::steady_clock::now() - start, 1s) << "not before a second of silence";

    // The disk driver starts its file anew when the device opens again.
    ASSERT_TRUE(plat::backend::PlayPcm(Mono16(tone, 16000), why)) << why;
    std::this_thread::sleep_for(400ms);
    plat::sdl::CloseAudio();
    const std::vector<int16_t> s = Recorded(file_);
    const size_t heard = static_cast<size_t>(std::find_if(s.begin(), s.end(), [](int16_t v) { return v != 0; }) - s.begin());
    ASSERT_LT(heard, s.size()) << "the sound after the silence was not heard";
    EXPECT_LT(heard, 22050u / 10) << "it starts as the device does";
    EXPECT_GT(Peak(s, heard, heard + 22050 / 10), 32767 / 3);
}

TEST_F(SdlAudio, ADriverThatIsNotThereIsReportedOnceKnownAndNeverWaitedFor)
{
    setenv("SDL_AUDIODRIVER", "plomek-none", 1);
    const auto tone = Tone(440, 0.1, 16000, 0.5);
    std::string why;
    const auto start = std::chrono::steady_clock::now();
    plat::backend::OpenAudio();
    // Until the opening is over a sound is simply not heard; then the answer is no, with why.
    bool played = true;
    while (played && std::chrono::steady_clock::now() - start < 5s) {
        played = plat::backend::PlayPcm(Mono16(tone, 16000), why);
        if (played) std::this_thread::sleep_for(1ms);
    }
    EXPECT_FALSE(played);
    EXPECT_NE(why.find("plomek-none"), std::string::npos) << why;
    EXPECT_FALSE(plat::backend::PlayPcm(Mono16(tone, 16000), why)) << "and it stays no";
}

}  // namespace
