// The art program's pieces: a palette that all four pictures share, an 8-bit canvas to draw on,
// and the BMP writer. Everything is plain integer arithmetic, so every run gives the same bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mkart {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// Half-open like a Win32 RECT: left and top inside, right and bottom just outside.
struct Rect {
    int l = 0, t = 0, r = 0, b = 0;
};

constexpr int kRampSize = 16;
using Ramp = std::array<uint8_t, kRampSize>;

// Five shades of one hue, lightest first: a highlight, light, the face, dark and deepest, for
// bevelled things.
struct Shades {
    uint8_t hi = 0, light = 0, face = 0, dark = 0, deep = 0;
};

// Palette indices of every colour the pictures use. The screen palette is back.bmp's colour
// table, so these are also the colours the game shows.
struct Colours {
    uint8_t black = 0, white = 0, red = 0, yellow = 0, blue = 0;
    Ramp    backRamp{}, overRamp{}, clearRamp{};
    uint8_t well = 0, wellGrid = 0, chevron = 0;
    uint8_t outline = 0;
    Shades  frame, panel, block, cap, redLetters, goldLetters;
    std::array<Shades, 6> title{};
    uint8_t label = 0, hint = 0, capText = 0, letterShadow = 0, sparkle = 0, sparkleDim = 0;
};

class Palette {
public:
    // Throws when the colour is already there: one entry per colour keeps colour matching exact.
    uint8_t Add(Rgb c);
    bool    TryAdd(Rgb c);
    Ramp    AddRamp(Rgb from, Rgb to);
    Shades  AddShades(Rgb hi, Rgb light, Rgb face, Rgb dark, Rgb deep);
    size_t  Size() const { return entries_.size(); }
    const std::vector<Rgb>& Entries() const { return entries_; }

private:
    std::vector<Rgb> entries_;
};

// A palette that breaks its rules is a fault in the drawing's own code: the art tool stops with the
// reason (fault.cpp); the page's worker, with no one to tell, just stops (platform/web/faults.cpp).
[[noreturn]] void ColourNotAdded(Rgb c);
[[noreturn]] void PaletteNotFull(size_t size);

// Builds the full 256-entry palette: the named colours first, then an even spread of others so
// that any colour GDI is asked for has a near match.
Palette BuildPalette(Colours& out);

class Canvas {
public:
    Canvas(int width, int height, uint8_t fill);
    int     Width() const { return width_; }
    int     Height() const { return height_; }
    uint8_t At(int x, int y) const;
    void    Set(int x, int y, uint8_t c);  // silently clipped
    const std::vector<uint8_t>& Pixels() const { return pixels_; }

    void Fill(Rect r, uint8_t c);
    // A smooth top-to-bottom blend over a ramp, ordered-dithered between neighbouring shades.
    void VerticalRamp(Rect r, const Ramp& ramp);
    // One ring d pixels outside `inner` (d = 1 touches it).
    void Ring(Rect inner, int d, uint8_t topLeft, uint8_t bottomRight);
    // A raised (or, with raised false, sunken) bevel of `width` rings around `inner`.
    void Bevel(Rect inner, int width, const Shades& s, bool raised);
    void Text(int x, int y, std::string_view text, uint8_t ink, int scale = 1);
    void TextShadowed(int x, int y, std::string_view text, uint8_t ink, uint8_t shadow, int scale = 1);
    // Text as it is on screen for numbers: ink on an opaque background, 8 x 16 per character.
    void TextOpaque(int x, int y, std::string_view text, uint8_t ink, uint8_t background);
    // Letters built from little bevelled blocks, one per font pixel, `cell` pixels square; with
    // solid set, each letter is one bevelled shape instead.
    void BlockText(int x, int y, std::string_view text, int cell, const Shades& s, uint8_t shadow,
                   bool solid = false);
    // An 8 x 16 picture in the font's row format, for symbols the font has no character for.
    void Icon(int x, int y, const std::array<uint8_t, 16>& rows, uint8_t ink);
    void Blit(const Canvas& src, int x, int y);

private:
    int width_, height_;
    std::vector<uint8_t> pixels_;  // top row first
};

int TextWidth(std::string_view text, int scale = 1);  // without the last letter's empty column

// An 8-bit, bottom-up, uncompressed BMP with a 40-byte info header and all 256 colours.
std::vector<uint8_t> EncodeBmp(const Canvas& canvas, const Palette& palette);
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

Canvas DrawBack(const Colours& c);
Canvas DrawBlock(const Colours& c);
Canvas DrawGameOver(const Colours& c);
Canvas DrawClear(const Colours& c);
// plomek.ico: the program's icon, resource 101.
std::vector<uint8_t> EncodeIcon();

// The same icon for the desktop, drawn afresh at each size so that small ones stay crisp and
// large ones gain smooth corners and detail; the 32 x 32 one is the window's icon pixel for pixel.
struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba&) const = default;
};
struct Image {
    int width = 0, height = 0;
    std::vector<Rgba> pixels;  // top row first
};
constexpr int kIconSizes[] = {16, 32, 48, 64, 128, 256};
Image DrawIcon(int size);
// The web page's icons: the same tile at 192 and 512, and a maskable 512 that is opaque to the
// edges with the tile in the middle, for launchers that cut icons to their own shape.
constexpr int kWebIconSizes[] = {192, 512};
Image DrawMaskableIcon(int size);
std::vector<uint8_t> EncodePng(const Image& image);
// Not shipped: a playing frame put together the way the game does it, for the gallery.
Canvas DrawMockFrame(const Colours& c);

}  // namespace mkart
