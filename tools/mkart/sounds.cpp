#include "sound.h"

#include "core/codecs/bytes.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>

namespace mkart {
namespace {

// Pitches in millihertz, equal temperament from A4 = 440 Hz.
constexpr int kC3 = 130813, kG3 = 195998, kC4 = 261626, kD4 = 293665, kE4 = 329628, kG4 = 391995;
constexpr int kC5 = 523251, kE5 = 659255, kG5 = 783991, kA5 = 880000;
constexpr int kC6 = 1046502, kE6 = 1318510, kG6 = 1567982, kC7 = 2093005;

constexpr int64_t kHighest = 7000000;  // millihertz: overtones above this stay out, short of half the rate
constexpr int64_t kOneQ30 = int64_t{1} << 30;
constexpr uint32_t kQuarter = 1u << 30;

// One struck note: a sine and three overtones, each dying away faster than the one below it.
struct Note {
    int atMs = 0;
    int pitch = 0;      // millihertz at the strike
    int glideTo = 0;    // millihertz reached after glideMs; 0 keeps the pitch
    int glideMs = 0;
    int decayMs = 100;  // the fundamental falls to 1/e in this time
    int level = 1000;   // per mille
    int bright = 0;     // per mille: the overtones' share; 0 is a pure tone
};

struct Recipe {
    const char*       name;
    int               lengthMs;
    int               peak;  // per mille of full scale
    std::vector<Note> notes;
};

int Samples(int ms)
{
    return static_cast<int>(int64_t{ms} * kSoundRate / 1000);
}

uint32_t PhaseStep(int milliHertz)
{
    return static_cast<uint32_t>((int64_t{milliHertz} << 32) / (int64_t{1000} * kSoundRate));
}

// Rises from 0 to 32768 along half a cosine over `length` samples: a start without a click.
int64_t SoftRise(int64_t i, int64_t length)
{
    if (i >= length) return 32768;
    const auto phase = static_cast<uint32_t>((i << 31) / length);
    return (32768 - Sine(phase + kQuarter)) / 2;
}

// Never inlined, nor is Sine: the page makes the sounds as it loads (platform/web/sounds.cpp), and
// a browser runs a WebAssembly function unoptimised until it has been called a while, which a loop
// inlined into its one caller never is. Kept apart, they take half the time there.
[[gnu::noinline]] void Strike(const Note& n, std::vector<int64_t>& mix)
{
    const int64_t start = Samples(n.atMs);
    const int64_t attack = Samples(n.pitch < kC4 ? 8 : 4);  // a low note needs longer to start softly
    const int64_t glide = std::max(Samples(n.glideMs), 1);
    const int64_t from = PhaseStep(n.pitch);
    const int64_t to = n.glideTo ? PhaseStep(n.glideTo) : from;
    const int64_t decay = std::max(Samples(n.decayMs), 4);

    const std::array<int64_t, 4> share = {1000, n.bright / 2, n.bright / 4, n.bright / 8};
    std::array<int64_t, 4> gain{};
    gain.fill(kOneQ30);
    uint32_t phase = 0;
    for (int64_t i = start; i < static_cast<int64_t>(mix.size()); ++i) {
        const int64_t t = i - start;
        int64_t v = 0;
        for (size_t k = 0; k < share.size(); ++k) {
            if (int64_t{n.pitch} * static_cast<int64_t>(k + 1) > kHighest) break;
            const int64_t partial = Sine(phase * static_cast<uint32_t>(k + 1)) * share[k] / 1000;
            v += (partial * (gain[k] >> 15)) >> 15;
            gain[k] -= gain[k] / std::max<int64_t>(decay / static_cast<int64_t>(k + 1), 1);
        }
        mix[static_cast<size_t>(i)] += (v * SoftRise(t, attack) >> 15) * n.level / 1000;
        phase += static_cast<uint32_t>(t < glide ? from + (to - from) * t / glide : to);
        if (gain[0] < (kOneQ30 >> 16)) break;  // below one step of 16 bits
    }
}

int64_t DivideRounded(int64_t a, int64_t b)
{
    return (a >= 0 ? a + b / 2 : a - b / 2) / b;
}

std::vector<int16_t> Render(const Recipe& r)
{
    std::vector<int64_t> mix(static_cast<size_t>(Samples(r.lengthMs)), 0);
    for (const Note& n : r.notes) Strike(n, mix);

    // A gentle high-pass at about 25 Hz takes out what a decaying tone leaves off centre.
    int64_t lastIn = 0, lastOut = 0;
    for (int64_t& s : mix) {
        const int64_t out = s - lastIn + (lastOut * 32650 >> 15);
        lastIn = s;
        s = lastOut = out;
    }

    int64_t peak = 1;
    for (const int64_t s : mix) peak = std::max(peak, std::abs(s));
    const int64_t target = int64_t{32767} * r.peak / 1000;

    // The last sixth fades along half a cosine to exactly nothing: no click at the end.
    const auto size = static_cast<int64_t>(mix.size());
    const int64_t release = std::max<int64_t>(size / 6, Samples(10));
    std::vector<int16_t> out(mix.size());
    for (int64_t i = 0; i < size; ++i) {
        int64_t s = DivideRounded(mix[static_cast<size_t>(i)] * target, peak);
        const int64_t left = size - 1 - i;
        if (left < release) s = s * SoftRise(left, release) >> 15;
        out[static_cast<size_t>(i)] = static_cast<int16_t>(std::clamp<int64_t>(s, -32767, 32767));
    }
    return out;
}

// Rows cleared: a rising arpeggio that starts higher, gains a note and grows brighter with each row.
Recipe Rows(int rows)
{
    static constexpr int kClimbs[4][4] = {
        {kC5, kE5}, {kE5, kG5, kC6}, {kG5, kC6, kE6, kG6}, {kC6, kE6, kG6, kC7}};
    Recipe r{"", 340 + 40 * rows, 480 + 40 * rows, {}};
    const int step = 80 - 8 * rows;
    const int notes = std::min(rows + 1, 4);
    for (int i = 0; i < notes; ++i) {
        const int at = step * i;
        // Each note a little louder than the one before: the top of the climb is what is heard.
        r.notes.push_back({at, kClimbs[rows - 1][i], 0, 0, (r.lengthMs - at) / 3, 600 + 400 * i / (notes - 1),
                           100 + 250 * rows});
    }
    // Four rows rest on the low tonic, so the brightest is also the fullest.
    if (rows == 4) r.notes.push_back({0, kC5, 0, 0, r.lengthMs / 3, 600, 300});
    return r;
}

std::vector<Recipe> Recipes()
{
    std::vector<Recipe> list;
    // Moves are heard often: a short, quiet tap.
    list.push_back({"move.wav", 70, 240, {{0, kG5, 0, 0, 18, 1000, 250}, {0, kG4, 0, 0, 14, 400, 0}}});
    list.push_back({"turn.wav", 90, 240, {{0, kC6, kE6, 30, 24, 1000, 200}}});
    list.push_back({"push.wav", 130, 300, {{0, kE5, kA5, 60, 40, 1000, 300}}});
    // A piece comes to rest: a soft low thud with a faint click of wood above it.
    list.push_back({"rest.wav", 190, 450, {{0, kG3, kC3, 50, 45, 1000, 500}, {0, kC5, 0, 0, 25, 250, 0}}});
    for (int rows = 1; rows <= 4; ++rows) {
        Recipe r = Rows(rows);
        r.name = rows == 1 ? "rows1.wav" : rows == 2 ? "rows2.wav" : rows == 3 ? "rows3.wav" : "rows4.wav";
        list.push_back(std::move(r));
    }
    // The endings: falling to the low tonic, or climbing to a held chord.
    list.push_back({"gameover.wav", 1400, 550,
                    {{0, kG4, 0, 0, 180, 1000, 250},
                     {220, kE4, 0, 0, 180, 1000, 250},
                     {440, kD4, 0, 0, 180, 1000, 250},
                     {660, kC4, 0, 0, 250, 1000, 250},
                     {660, kC3, 0, 0, 250, 500, 150}}});
    list.push_back({"win.wav", 1600, 620,
                    {{0, kC5, 0, 0, 120, 1000, 700},
                     {110, kE5, 0, 0, 120, 1000, 700},
                     {220, kG5, 0, 0, 120, 1000, 700},
                     {330, kC6, 0, 0, 120, 1000, 700},
                     {480, kC5, 0, 0, 350, 600, 500},
                     {480, kE5, 0, 0, 350, 600, 500},
                     {480, kG5, 0, 0, 350, 600, 500},
                     {480, kC6, 0, 0, 350, 600, 500},
                     {480, kE6, 0, 0, 250, 400, 300}}});
    list.push_back({"pause.wav", 320, 320, {{0, kG5, 0, 0, 60, 1000, 250}, {100, kC5, 0, 0, 70, 1000, 250}}});
    list.push_back({"resume.wav", 320, 320, {{0, kC5, 0, 0, 60, 1000, 250}, {100, kG5, 0, 0, 70, 1000, 250}}});
    return list;
}

}  // namespace

[[gnu::noinline]] int32_t Sine(uint32_t phase)
{
    // The quarter wave from a Taylor series in Q30; its first term left out is below 1e-7.
    const uint32_t quadrant = phase >> 30;
    const int64_t x = (quadrant & 1) ? kQuarter - (phase & (kQuarter - 1)) : phase & (kQuarter - 1);
    const int64_t theta = x * 1686629713 >> 30;  // pi / 2 in Q30
    const int64_t theta2 = theta * theta >> 30;
    int64_t r = kOneQ30;
    for (const int64_t k : {110, 72, 42, 20, 6}) r = kOneQ30 - (theta2 * r >> 30) / k;
    const auto q15 = static_cast<int32_t>(((theta * r >> 30) + (1 << 14)) >> 15);
    return quadrant >= 2 ? -q15 : q15;
}

std::vector<Sound> MakeSounds()
{
    std::vector<Sound> sounds;
    for (const Recipe& r : Recipes()) sounds.push_back({r.name, Render(r)});
    return sounds;
}

std::vector<uint8_t> EncodeWav(std::span<const int16_t> samples, int rate)
{
    const auto dataSize = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> out;
    out.reserve(44 + dataSize);
    for (const char c : std::string_view("RIFF")) out.push_back(static_cast<uint8_t>(c));
    plat::AppendLe32(out, 36 + dataSize);
    for (const char c : std::string_view("WAVEfmt ")) out.push_back(static_cast<uint8_t>(c));
    plat::AppendLe32(out, 16);                               // the format chunk's size
    plat::AppendLe16(out, 1);                                // integer PCM
    plat::AppendLe16(out, 1);                                // mono
    plat::AppendLe32(out, static_cast<uint32_t>(rate));
    plat::AppendLe32(out, static_cast<uint32_t>(rate) * 2);  // bytes a second
    plat::AppendLe16(out, 2);                                // bytes a sample
    plat::AppendLe16(out, 16);                               // bits a sample
    for (const char c : std::string_view("data")) out.push_back(static_cast<uint8_t>(c));
    plat::AppendLe32(out, dataSize);
    for (const int16_t s : samples) plat::AppendLe16(out, static_cast<uint16_t>(s));
    return out;
}

}  // namespace mkart
