// The sound effects the art program writes, read as a player's sound system reads them: valid
// WAV headers, lengths and levels within bounds, soft starts and ends, and the same bytes each run.
#include <gtest/gtest.h>

#include "support/process.h"
#include "support/scratch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

const std::string kDataDir = PLOMEK_DATA_DIR;

std::vector<uint8_t> ReadAll(const std::string& path)
{
    return support::ReadBytes(path);
}

uint32_t Le(const std::vector<uint8_t>& b, size_t at, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b.at(at + static_cast<size_t>(i));
    return v;
}

struct Wav {
    std::vector<uint8_t> bytes;
    std::vector<int16_t> samples;
    uint32_t rate = 0;
    std::string fault;  // empty when the header is what a PCM reader expects

    explicit Wav(const std::string& path) : bytes(ReadAll(path))
    {
        if (bytes.size() < 44) { fault = "shorter than its header"; return; }
        if (std::memcmp(bytes.data(), "RIFF", 4) || std::memcmp(bytes.data() + 8, "WAVEfmt ", 8) ||
            std::memcmp(bytes.data() + 36, "data", 4)) { fault = "chunk names"; return; }
        if (Le(bytes, 4, 4) != bytes.size() - 8) { fault = "RIFF size"; return; }
        if (Le(bytes, 16, 4) != 16 || Le(bytes, 20, 2) != 1) { fault = "not plain PCM"; return; }
        const uint32_t channels = Le(bytes, 22, 2), bits = Le(bytes, 34, 2);
        rate = Le(bytes, 24, 4);
        if (channels != 1 || bits != 16) { fault = "not 16-bit mono"; return; }
        if (Le(bytes, 28, 4) != rate * 2 || Le(bytes, 32, 2) != 2) { fault = "byte rate or block size"; return; }
        if (Le(bytes, 40, 4) != bytes.size() - 44 || bytes.size() % 2) { fault = "data size"; return; }
        for (size_t at = 44; at + 1 < bytes.size(); at += 2)
            samples.push_back(static_cast<int16_t>(Le(bytes, at, 2)));
    }
    double Seconds() const { return rate ? static_cast<double>(samples.size()) / rate : 0; }
    int Peak(size_t from = 0, size_t to = SIZE_MAX) const
    {
        int peak = 0;
        for (size_t i = from; i < std::min(to, samples.size()); ++i) peak = std::max(peak, std::abs(int{samples[i]}));
        return peak;
    }
    double Mean() const
    {
        double sum = 0;
        for (const int16_t s : samples) sum += s;
        return samples.empty() ? 0 : sum / static_cast<double>(samples.size());
    }
    // How fast the wave changes against how loud it is: grows with pitch and with overtones.
    double Brightness() const
    {
        double level = 0, change = 0;
        for (size_t i = 1; i < samples.size(); ++i) {
            const double s = samples[i], d = s - samples[i - 1];
            level += s * s;
            change += d * d;
        }
        return level > 0 ? std::sqrt(change / level) : 0;
    }
};

struct Effect {
    const char* name;
    double      minSeconds, maxSeconds;
    double      minPeak, maxPeak;  // share of full scale
};
// The endings may take their time; everything heard during play is short. Moves are heard most,
// so they are the quietest.
const Effect kEffects[] = {
    {"move.wav", 0.03, 0.15, 0.1, 0.35},     {"turn.wav", 0.03, 0.15, 0.1, 0.35},
    {"push.wav", 0.05, 0.25, 0.1, 0.4},      {"rest.wav", 0.08, 0.3, 0.2, 0.6},
    {"rows1.wav", 0.2, 0.5, 0.3, 0.8},       {"rows2.wav", 0.2, 0.5, 0.3, 0.8},
    {"rows3.wav", 0.2, 0.5, 0.3, 0.8},       {"rows4.wav", 0.2, 0.5, 0.3, 0.8},
    {"gameover.wav", 0.8, 2.5, 0.3, 0.8},    {"win.wav", 0.8, 2.5, 0.3, 0.8},
    {"pause.wav", 0.1, 0.5, 0.1, 0.5},       {"resume.wav", 0.1, 0.5, 0.1, 0.5},
};

TEST(Sounds, EveryEffectIsAValidWavOfBoundedLengthAndLevel)
{
    for (const Effect& e : kEffects) {
        const Wav w(kDataDir + "/" + e.name);
        ASSERT_EQ(w.fault, "") << e.name;
        EXPECT_EQ(w.rate, 16000u) << e.name;
        EXPECT_GE(w.Seconds(), e.minSeconds) << e.name;
        EXPECT_LE(w.Seconds(), e.maxSeconds) << e.name;
        const double peak = w.Peak() / 32768.0;
        EXPECT_GE(peak, e.minPeak) << e.name;
        EXPECT_LE(peak, e.maxPeak) << e.name;
        // No sample reaches the ends of the range: nothing was clipped.
        EXPECT_LT(w.Peak(), 32767) << e.name;
        // Centred: a lasting offset would thump at start and end and waste headroom.
        EXPECT_LT(std::abs(w.Mean()), 0.002 * 32768) << e.name;
    }
}

TEST(Sounds, StartAndEndSoftlyWithoutAClick)
{
    for (const Effect& e : kEffects) {
        const Wav w(kDataDir + "/" + e.name);
        ASSERT_EQ(w.fault, "") << e.name;
        ASSERT_GT(w.samples.size(), 200u) << e.name;
        const size_t ms = w.rate / 1000;
        EXPECT_LE(std::abs(int{w.samples.front()}), 8) << e.name;
        EXPECT_LE(std::abs(int{w.samples.back()}), 8) << e.name;
        // The first millisecond stays far below the peak; the last one has died away.
        EXPECT_LT(w.Peak(0, ms), w.Peak() / 4) << e.name;
        EXPECT_LT(w.Peak(w.samples.size() - ms), w.Peak() / 20) << e.name;
    }
}

TEST(Sounds, MoreRowsSoundBrighter)
{
    double before = 0;
    for (const char* name : {"rows1.wav", "rows2.wav", "rows3.wav", "rows4.wav"}) {
        const Wav w(kDataDir + "/" + name);
        ASSERT_EQ(w.fault, "") << name;
        EXPECT_GT(w.Brightness(), before * 1.05) << name;
        before = w.Brightness();
    }
}

TEST(Sounds, ASecondRunWritesTheSameBytes)
{
    const support::ScratchFolder dir("plomek-sounds");
    const std::string tool = PLOMEK_MKART;
    const std::string status = support::RunToEnd({tool, dir.Path().string()});
    for (const Effect& e : kEffects) {
        const std::vector<uint8_t> again = ReadAll((dir / e.name).string());
        EXPECT_FALSE(again.empty()) << e.name;
        EXPECT_EQ(again, ReadAll(kDataDir + "/" + e.name)) << e.name;
    }
    ASSERT_EQ(status, "exit code 0") << tool;
}

}  // namespace
