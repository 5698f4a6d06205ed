/*
 * Builds the one 256-colour palette the pictures share and records in Colours the index of each
 * colour the drawing code names. Entries are only ever appended, so an index stays valid once
 * handed out, and the order of the calls in BuildPalette decides the numbers. Named colours go
 * through Add, singly or by way of AddRamp and AddShades, and each must be new. The filler colours
 * go through TryAdd, which quietly passes over those already present.
 */
#include "art.h"

#include <algorithm>

namespace mkart {

bool Palette::TryAdd(Rgb c)
{
    // False means either that the table is full or that the colour is already in it; the caller is
    // not told which.
    if (entries_.size() >= 256 || std::find(entries_.begin(), entries_.end(), c) != entries_.end())
        return false;
    entries_.push_back(c);
    return true;
}

uint8_t Palette::Add(Rgb c)
{
    if (!TryAdd(c))
        ColourNotAdded(c);
    // The new colour is the last entry, and with at most 256 entries its index is at most 255, so
    // it fits the byte.
    return static_cast<uint8_t>(entries_.size() - 1);
}

Ramp Palette::AddRamp(Rgb from, Rgb to)
{
    // Multiplying before dividing keeps the steps even, and both ends come out exact: i = 0 gives
    // a, i = kRampSize - 1 gives b. Signed ints let a channel fall as well as rise, as red does
    // from 52 to 10 in overRamp.
    auto mix = [](int a, int b, int i) { return static_cast<uint8_t>(a + (b - a) * i / (kRampSize - 1)); };
    Ramp ramp{};
    // Each step must differ from every entry so far, as Add expects new colours. Ends that lie too
    // close for kRampSize steps would round to repeats.
    for (int i = 0; i < kRampSize; ++i)
        ramp[i] = Add({mix(from.r, to.r, i), mix(from.g, to.g, i), mix(from.b, to.b, i)});
    return ramp;
}

Shades Palette::AddShades(Rgb hi, Rgb light, Rgb face, Rgb dark, Rgb deep)
{
    // A braced list is evaluated left to right, so the five indices run on in order from hi to
    // deep.
    return {Add(hi), Add(light), Add(face), Add(dark), Add(deep)};
}

Palette BuildPalette(Colours& c)
{
    Palette p;
    // Index 0 black and the text colours early: the colours the game names are easy to find.
    c.black  = p.Add({0, 0, 0});
    // With black at 0, these four take indices 1 to 4; an Add placed among them would shift those
    // after it.
    c.white  = p.Add({255, 255, 255});
    c.red    = p.Add({255, 0, 0});
    c.yellow = p.Add({255, 255, 0});
    c.blue   = p.Add({0, 0, 255});

    c.backRamp  = p.AddRamp({14, 16, 42}, {38, 28, 80});
    c.overRamp  = p.AddRamp({52, 8, 18}, {10, 2, 8});
    c.clearRamp = p.AddRamp({6, 22, 52}, {14, 70, 96});

    c.well     = p.Add({8, 10, 24});
    c.wellGrid = p.Add({17, 21, 42});
    c.chevron  = p.Add({50, 48, 106});
    c.outline  = p.Add({4, 4, 12});

    c.frame = p.AddShades({204, 214, 250}, {140, 156, 214}, {88, 102, 164}, {46, 54, 104}, {24, 28, 58});
    c.panel = p.AddShades({96, 104, 160}, {64, 72, 124}, {32, 36, 76}, {20, 22, 50}, {12, 13, 32});
    c.block = p.AddShades({255, 232, 172}, {255, 190, 96}, {238, 134, 30}, {170, 78, 12}, {104, 42, 6});
    c.cap   = p.AddShades({170, 180, 226}, {120, 130, 190}, {72, 80, 134}, {38, 42, 84}, {18, 20, 44});
    c.redLetters  = p.AddShades({255, 168, 150}, {244, 86, 72}, {206, 32, 32}, {124, 12, 18}, {70, 4, 10});
    c.goldLetters = p.AddShades({255, 248, 196}, {255, 224, 104}, {240, 186, 20}, {156, 104, 0}, {90, 56, 0});

    // One hue per letter of the title.
    c.title[0] = p.AddShades({255, 190, 190}, {250, 110, 110}, {220, 50, 60}, {130, 20, 34}, {72, 8, 20});
    c.title[1] = p.AddShades({255, 226, 170}, {255, 178, 80}, {236, 128, 24}, {150, 70, 8}, {86, 36, 4});
    c.title[2] = p.AddShades({255, 250, 180}, {250, 230, 90}, {222, 196, 20}, {136, 112, 4}, {78, 62, 0});
    c.title[3] = p.AddShades({190, 255, 190}, {110, 226, 110}, {40, 180, 60}, {16, 104, 30}, {6, 58, 14});
    c.title[4] = p.AddShades({186, 236, 255}, {96, 196, 250}, {30, 144, 220}, {12, 80, 140}, {4, 42, 80});
    c.title[5] = p.AddShades({226, 196, 255}, {180, 130, 250}, {130, 70, 220}, {72, 34, 140}, {38, 16, 80});

    c.label        = p.Add({176, 190, 236});
    c.hint         = p.Add({214, 222, 248});
    c.capText      = p.Add({236, 240, 255});
    c.letterShadow = p.Add({6, 2, 6});
    c.sparkle      = p.Add({200, 236, 255});
    c.sparkleDim   = p.Add({90, 150, 190});

    // The rest: an even cube of colours, then greys, then a finer cube, until all 256 are used.
    static constexpr uint8_t kFive[] = {0, 64, 128, 191, 255};
    // 125 colours are offered, but black, white, red, yellow and blue are corners of this cube and
    // already present, so TryAdd skips at least those five.
    for (uint8_t r : kFive)
        for (uint8_t g : kFive)
            for (uint8_t b : kFive)
                p.TryAdd({r, g, b});
    // Sixteen greys, 17 apart; 0 and 255 are in already.
    for (int v = 0; v <= 255; v += 17)
        p.TryAdd({static_cast<uint8_t>(v), static_cast<uint8_t>(v), static_cast<uint8_t>(v)});
    // The size is tested only once per red level. If the table fills partway through one, TryAdd
    // turns the remaining colours away.
    for (int r = 0; r < 6 && p.Size() < 256; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                p.TryAdd({static_cast<uint8_t>(r * 51), static_cast<uint8_t>(g * 51), static_cast<uint8_t>(b * 51)});
    if (p.Size() != 256)
        PaletteNotFull(p.Size());
    return p;
}

}  // namespace mkart
