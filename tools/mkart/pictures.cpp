#include "art.h"

#include <cstdint>

namespace mkart {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr Rect kScreen{0, 0, kWidth, kHeight};
constexpr Rect kWell{200, 70, 360, 326};      // where the game draws its cells
constexpr Rect kPreviewBox{78, 128, 154, 204};  // the next piece lands in x 84..147, y 134..197
constexpr Rect kBestSlot{26, 255, 114, 277};      // the best kept score: ten digits at x 30..109, y 258..273
// Where the end pictures leave room for the table of kept scores: ten lines of 27 characters from
// (386, 138), 20 pixels apart.
constexpr Rect kTablePanel{372, 104, 620, 352};
constexpr int  kEndLeftCentre = 187;            // the big letters stand centred left of the table

std::array<uint8_t, 16> IconRows(const char* const (&rows)[16])
{
    std::array<uint8_t, 16> out{};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8 && rows[y][x]; ++x)
            if (rows[y][x] == '#') out[y] = static_cast<uint8_t>(out[y] | (0x80u >> x));
    return out;
}

// Arrows for the key help; the font is ASCII only.
const char* const kLeftArrow[16] = {
    "........", "........", "........", "........", "........", "...#....", "..##....", ".######.",
    "#######.", ".######.", "..##....", "...#....", "........", "........", "........", "........"};
const char* const kRightArrow[16] = {
    "........", "........", "........", "........", "........", "...#....", "...##...", "######..",
    "#######.", "######..", "...##...", "...#....", "........", "........", "........", "........"};
const char* const kUpArrow[16] = {
    "........", "........", "........", "........", "...#....", "..###...", ".#####..", "#######.",
    "..###...", "..###...", "..###...", "..###...", "........", "........", "........", "........"};

// A frame that the well seems sunk into: a raised rim, a flat face, then a lip falling inward.
void SunkenFrame(Canvas& cv, Rect in, const Shades& s, uint8_t outline, int faceRings)
{
    int d = 1;
    cv.Ring(in, d++, s.deep, s.light);
    cv.Ring(in, d++, s.dark, s.face);
    for (int i = 0; i < faceRings; ++i) cv.Ring(in, d++, s.face, s.face);
    cv.Ring(in, d++, s.light, s.dark);
    cv.Ring(in, d++, s.hi, s.deep);
    cv.Ring(in, d, outline, outline);
}

void RaisedPanel(Canvas& cv, Rect in, const Shades& s)
{
    cv.Fill(in, s.face);
    cv.Bevel(in, 4, s, true);
}

void Label(Canvas& cv, const Colours& c, int x, int y, std::string_view text)
{
    cv.TextShadowed(x, y, text, c.label, c.outline);
}

// The slots the game writes its numbers into, each with its label just above it.
void NumberSlots(Canvas& cv, const Colours& c, bool withScore)
{
    const Rect fps{26, 27, 66, 49};    // four digits at x 30..61, y 30..45
    const Rect score{26, 97, 114, 119};  // ten digits at x 30..109, y 100..115
    Label(cv, c, 30, 12, "FPS");
    cv.Fill(fps, c.well);
    cv.Bevel(fps, 2, c.panel, false);
    if (!withScore) return;
    Label(cv, c, 30, 80, "SCORE");
    cv.Fill(score, c.well);
    cv.Bevel(score, 2, c.panel, false);
}

int Keycap(Canvas& cv, const Colours& c, int x, int y, std::string_view text, const std::array<uint8_t, 16>* icon)
{
    const int w = icon ? 16 : TextWidth(text) + 11;
    const Rect cap{x, y, x + w, y + 20};
    cv.Fill(cap, c.cap.face);
    cv.Ring(cap, 1, c.cap.hi, c.cap.dark);
    cv.Ring(cap, 2, c.cap.deep, c.cap.deep);
    if (icon) cv.Icon(x + 4, y + 1, *icon, c.capText);
    else cv.Text(x + 6, y + 2, text, c.capText);
    return x + w + 6;  // where the next cap goes
}

void KeyHelp(Canvas& cv, const Colours& c, Rect panel)
{
    RaisedPanel(cv, panel, c.panel);
    Label(cv, c, panel.l + 12, panel.t + 8, "KEYS");
    const auto left = IconRows(kLeftArrow), right = IconRows(kRightArrow), up = IconRows(kUpArrow);
    const int textX = panel.l + 104;
    int y = panel.t + 34;
    auto row = [&](std::string_view what) {
        cv.Text(textX, y + 2, what, c.hint);
        y += 26;
    };
    int x = Keycap(cv, c, panel.l + 14, y, "", &left);
    Keycap(cv, c, x, y, "", &right);
    row("move");
    Keycap(cv, c, panel.l + 14, y, "", &up);
    row("push up");
    x = Keycap(cv, c, panel.l + 14, y, "Space", nullptr);
    Keycap(cv, c, x, y, "A", nullptr);
    row("turn");
    Keycap(cv, c, panel.l + 14, y, "R", nullptr);
    row("new game");
    Keycap(cv, c, panel.l + 14, y, "Esc", nullptr);
    row("quit");
    Keycap(cv, c, panel.l + 14, y, "P", nullptr);
    row("pause");
}

// A dark, sunken panel on the end pictures for the table the game writes in it.
void TablePanel(Canvas& cv, const Colours& c)
{
    cv.Fill(kTablePanel, c.well);
    cv.Bevel(kTablePanel, 2, c.panel, false);
    Label(cv, c, kTablePanel.l + 14, kTablePanel.t + 10, "BEST SCORES");
}

void Title(Canvas& cv, const Colours& c, int centreX, int y)
{
    constexpr std::string_view kName = "plomek";
    constexpr int kCell = 4;
    int x = centreX - TextWidth(kName, kCell) / 2;
    for (size_t i = 0; i < kName.size(); ++i) {
        cv.BlockText(x, y, kName.substr(i, 1), kCell, c.title[i % c.title.size()], c.outline, true);
        x += 8 * kCell;
    }
}

// Chevrons under the well, pointing the way the pieces travel.
void Chevrons(Canvas& cv, uint8_t colour)
{
    const int cx = (kWell.l + kWell.r) / 2;
    for (int k = 0; k < 4; ++k) {
        const int apex = 352 + k * 30;
        for (int i = 0; i < 40; ++i)
            for (int t = 0; t < 5; ++t) {
                cv.Set(cx - 1 - i, apex + i / 2 + t, colour);
                cv.Set(cx + i, apex + i / 2 + t, colour);
            }
    }
}

void CentredText(Canvas& cv, const Colours& c, int y, std::string_view text, uint8_t ink, int scale)
{
    cv.TextShadowed((kWidth - TextWidth(text, scale)) / 2, y, text, ink, c.letterShadow, scale);
}

void ScreenBorder(Canvas& cv, const Shades& s)
{
    const Rect inner{6, 6, kWidth - 6, kHeight - 6};
    cv.Ring(inner, 1, s.dark, s.light);
    cv.Ring(inner, 2, s.light, s.dark);
}

// A fixed-seed generator, so the sparkles fall in the same places on every run.
struct Lcg {
    uint32_t state;
    uint32_t Next(uint32_t bound)
    {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % bound;
    }
};

}  // namespace

Canvas DrawBack(const Colours& c)
{
    Canvas cv(kWidth, kHeight, c.backRamp[0]);
    cv.VerticalRamp(kScreen, c.backRamp);

    // The well: a calm dark floor with the faintest cell lines, framed outside the cells.
    cv.Fill(kWell, c.well);
    for (int x = kWell.l + 16; x < kWell.r; x += 16)
        for (int y = kWell.t; y < kWell.b; ++y) cv.Set(x, y, c.wellGrid);
    for (int y = kWell.t + 16; y < kWell.b; y += 16)
        for (int x = kWell.l; x < kWell.r; ++x) cv.Set(x, y, c.wellGrid);
    SunkenFrame(cv, kWell, c.frame, c.outline, 3);
    Chevrons(cv, c.chevron);

    // Left column: the numbers and the next piece.
    RaisedPanel(cv, {18, 10, 168, 216}, c.panel);
    NumberSlots(cv, c, true);
    Label(cv, c, 30, 130, "NEXT");
    cv.Fill(kPreviewBox, c.well);
    SunkenFrame(cv, kPreviewBox, c.frame, c.outline, 0);

    // Right side: the name and the keys.
    Title(cv, c, 505, 52);
    cv.Text(505 - TextWidth("blocks rise - fill the rows") / 2, 124, "blocks rise - fill the rows", c.label);
    KeyHelp(cv, c, {392, 162, 620, 352});

    // Below the column: the best score kept, in a slot like the score's.
    RaisedPanel(cv, {18, 228, 168, 292}, c.panel);
    Label(cv, c, 30, 238, "BEST");
    cv.Fill(kBestSlot, c.well);
    cv.Bevel(kBestSlot, 2, c.panel, false);
    return cv;
}

Canvas DrawBlock(const Colours& c)
{
    Canvas cv(16, 16, c.block.face);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const bool bottomRight0 = x == 15 || y == 15, topLeft0 = x == 0 || y == 0;
            const bool bottomRight1 = x == 14 || y == 14, topLeft1 = x == 1 || y == 1;
            uint8_t col = c.block.face;
            if (bottomRight0) col = c.block.deep;
            else if (topLeft0) col = c.block.hi;
            else if (bottomRight1) col = c.block.dark;
            else if (topLeft1) col = c.block.light;
            cv.Set(x, y, col);
        }
    }
    // A small glint near the lit corner.
    cv.Set(3, 3, c.block.hi);
    cv.Set(4, 3, c.block.light);
    cv.Set(3, 4, c.block.light);
    return cv;
}

Canvas DrawGameOver(const Colours& c)
{
    Canvas cv(kWidth, kHeight, c.overRamp[0]);
    cv.VerticalRamp(kScreen, c.overRamp);
    ScreenBorder(cv, c.redLetters);
    NumberSlots(cv, c, true);
    TablePanel(cv, c);
    constexpr int kCell = 8;
    const int x = kEndLeftCentre - TextWidth("GAME", kCell) / 2;
    cv.BlockText(x, 120, "GAME", kCell, c.redLetters, c.letterShadow);
    cv.BlockText(x, 232, "OVER", kCell, c.redLetters, c.letterShadow);
    CentredText(cv, c, 380, "R: new game   Esc: quit", c.hint, 2);
    return cv;
}

Canvas DrawClear(const Colours& c)
{
    Canvas cv(kWidth, kHeight, c.clearRamp[0]);
    cv.VerticalRamp(kScreen, c.clearRamp);
    Lcg rng{20240601u};
    for (int i = 0; i < 90; ++i) {
        const int x = 20 + static_cast<int>(rng.Next(kWidth - 40));
        const int y = 60 + static_cast<int>(rng.Next(kHeight - 90));
        const int arm = 1 + static_cast<int>(rng.Next(3));
        // Keep the lines of text, the frame-rate slot and the table's panel clean.
        const bool onPanel = x > kTablePanel.l - 8 && x < kTablePanel.r + 8 && y > kTablePanel.t - 8 &&
                             y < kTablePanel.b + 8;
        const bool onText = (y > 256 && y < 306 && x < kTablePanel.l) || (y > 366 && y < 416) ||
                            (x < 130 && y < 70) || onPanel;
        if (onText) continue;
        for (int a = 1; a <= arm; ++a) {
            const uint8_t col = a == arm && arm > 1 ? c.sparkleDim : c.sparkle;
            cv.Set(x - a, y, col);
            cv.Set(x + a, y, col);
            cv.Set(x, y - a, col);
            cv.Set(x, y + a, col);
        }
        cv.Set(x, y, c.white);
    }
    ScreenBorder(cv, c.goldLetters);
    NumberSlots(cv, c, false);
    TablePanel(cv, c);
    constexpr int kCell = 7;
    cv.BlockText(kEndLeftCentre - TextWidth("CLEAR", kCell) / 2, 120, "CLEAR", kCell, c.goldLetters,
                 c.letterShadow);
    const std::string_view win = "Over 100000000 points";
    cv.TextShadowed(kEndLeftCentre - TextWidth(win) / 2, 262, win, c.goldLetters.hi, c.letterShadow);
    cv.TextShadowed(kEndLeftCentre - TextWidth("you win!", 2) / 2, 282, "you win!", c.goldLetters.hi,
                    c.letterShadow, 2);
    CentredText(cv, c, 380, "R: new game   Esc: quit", c.hint, 2);
    return cv;
}

Canvas DrawMockFrame(const Colours& c)
{
    Canvas cv = DrawBack(c);
    const Canvas block = DrawBlock(c);
    // A pile at the top of the well, where rising pieces settle.
    static const char* const kPile[] = {
        "##########",
        "####.#####",
        "###...####",
        ".##....###",
        "..#.....#.",
    };
    for (int r = 0; r < 5; ++r)
        for (int col = 0; col < 10; ++col)
            if (kPile[r][col] == '#') cv.Blit(block, kWell.l + 16 * col, kWell.t + 16 * r);
    // The rising piece, a T, and a bar waiting in the preview.
    const int px = kWell.l + 16 * 4, py = kWell.t + 16 * 10;
    for (auto [dx, dy] : {std::pair{-1, 0}, {0, 0}, {1, 0}, {0, -1}}) cv.Blit(block, px + 16 * dx, py + 16 * dy);
    for (int dx = -1; dx <= 2; ++dx) cv.Blit(block, 100 + 16 * dx, 150);
    cv.TextOpaque(30, 30, "60", c.yellow, c.blue);
    cv.TextOpaque(30, 100, "1234500", c.yellow, c.blue);
    cv.TextOpaque(30, 258, "16400000", c.yellow, c.blue);
    return cv;
}

}  // namespace mkart
