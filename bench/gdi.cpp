// GDI figures: stretching a full-screen picture into an 8-bit surface with colour matching, the
// score text, and loading a full-screen picture.
#include <benchmark/benchmark.h>
#include <windows.h>

#include "core/graphics/colour_match.h"
#include "core/graphics/gdi.h"
#include "core/graphics/pixels.h"
#include "support/bmp_writer.h"

#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kW = 640, kH = 480;

// A 640 x 480 BMP: 8-bit with a 256-colour table unlike the display's, or 24-bit with a colour
// per pixel that rarely repeats, the hard case for a colour cache.
testbmp::Picture Picture(int bits)
{
    testbmp::Picture p;
    p.width = kW;
    p.height = kH;
    p.bits = bits;
    // The multipliers are odd, so each channel takes all 256 values and no two entries are equal;
    // entry 1 is 0x070D1D.
    if (bits == 8)
        for (uint32_t i = 0; i < 256; ++i) p.colours.push_back((i * 7 % 256) << 16 | (i * 13 % 256) << 8 | (i * 29 % 256));
    p.pixels.reserve(size_t{kW} * kH);
    // At 8 bits each row starts three entries further into the table. At 24 bits red grows to the
    // right, green downwards, and blue is x ^ y cut to a byte: x = 639, y = 0 gives 0xFF007F.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            p.pixels.push_back(bits == 8 ? uint32_t((x + y * 3) & 0xFF)
                                         : uint32_t(x * 255 / (kW - 1)) << 16 | uint32_t(y * 255 / (kH - 1)) << 8 |
                                               uint32_t((x ^ y) & 0xFF));
    return p;
}

std::string WritePicture(int bits)
{
    // The name depends only on process and depth, so two pictures of one depth must not be alive
    // at once: they would share a file, and the first to go would remove it.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("bench_gdi_" + std::to_string(getpid()) + "_" + std::to_string(bits) + ".bmp"))
            .string();
    testbmp::WriteFile(path, testbmp::Build(Picture(bits)));
    return path;
}

// The layer's 3-3-2 ramp, turned by `shift` entries.
std::array<PALETTEENTRY, 256> Ramp(int shift)
{
    std::array<PALETTEENTRY, 256> p{};
    // The mask wraps the index: with a shift of 1, entry 255 takes the ramp's entry 0.
    for (int i = 0; i < 256; ++i) p[i] = plat::DefaultRamp()[(i + shift) & 0xFF];
    return p;
}

struct Screen {
    // Declared before the DC, which is opened over this memory: the buffer must exist first, and
    // it is freed only after the destructor has closed the DC.
    std::vector<uint8_t> pixels = std::vector<uint8_t>(kW * kH);
    HDC dc = plat::OpenSurfaceDC({pixels.data(), kW, kH, kW, 8});
    ~Screen() { plat::CloseSurfaceDC(dc); }
};

struct Loaded {
    std::string path;
    HANDLE bitmap;
    HDC dc = CreateCompatibleDC(NULL);
    // Members are initialised in the order declared, so the file is written before LoadImageA
    // reads it.
    explicit Loaded(int bits)
        : path(WritePicture(bits)),
          bitmap(LoadImageA(NULL, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION))
    {
        SelectObject(dc, bitmap);
    }
    ~Loaded()
    {
        // The DC goes first, because GDI does not delete a bitmap that is still selected into one.
        DeleteDC(dc);
        DeleteObject(bitmap);
        std::filesystem::remove(path);
    }
};

void StretchBlt8BitPicture(benchmark::State& state)
{
    plat::SetDisplayPalette(Ramp(0));
    Loaded picture(8);
    Screen screen;
    for (auto _ : state) benchmark::DoNotOptimize(StretchBlt(screen.dc, 0, 0, kW, kH, picture.dc, 0, 0, kW, kH, SRCCOPY));
}
BENCHMARK(StretchBlt8BitPicture)->Unit(benchmark::kMillisecond);

void StretchBlt24BitPictureCold(benchmark::State& state)
{
    Loaded picture(24);
    Screen screen;
    int shift = 0;
    for (auto _ : state) {
        // The shift alternates 1, 0, 1, 0, so no pass has the palette of the pass before. Building
        // and setting it is part of the time measured.
        plat::SetDisplayPalette(Ramp(++shift & 1));  // a new palette every time: nothing cached
        benchmark::DoNotOptimize(StretchBlt(screen.dc, 0, 0, kW, kH, picture.dc, 0, 0, kW, kH, SRCCOPY));
    }
}
BENCHMARK(StretchBlt24BitPictureCold)->Unit(benchmark::kMillisecond);

void StretchBlt24BitPictureWarm(benchmark::State& state)
{
    plat::SetDisplayPalette(Ramp(0));
    Loaded picture(24);
    Screen screen;
    // One stretch before the timing does the first-time colour matching, so the loop measures only
    // repeats under an unchanged palette.
    StretchBlt(screen.dc, 0, 0, kW, kH, picture.dc, 0, 0, kW, kH, SRCCOPY);
    for (auto _ : state) benchmark::DoNotOptimize(StretchBlt(screen.dc, 0, 0, kW, kH, picture.dc, 0, 0, kW, kH, SRCCOPY));
}
BENCHMARK(StretchBlt24BitPictureWarm)->Unit(benchmark::kMillisecond);

void TextOutTenDigits(benchmark::State& state)
{
    plat::SetDisplayPalette(Ramp(0));
    Screen screen;
    SetBkColor(screen.dc, RGB(0, 0, 255));
    SetTextColor(screen.dc, RGB(255, 255, 0));
    for (auto _ : state) benchmark::DoNotOptimize(TextOutA(screen.dc, 30, 100, "1234567890", 10));
}
BENCHMARK(TextOutTenDigits)->Unit(benchmark::kMicrosecond);

void LoadImage8BitFile(benchmark::State& state)
{
    const std::string path = WritePicture(8);
    for (auto _ : state) {
        HANDLE h = LoadImageA(NULL, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
        benchmark::DoNotOptimize(h);
        // Deleted within the loop so that bitmaps do not pile up; the figure therefore covers load
        // and release.
        DeleteObject(h);
    }
    std::filesystem::remove(path);
}
BENCHMARK(LoadImage8BitFile)->Unit(benchmark::kMillisecond);

}  // namespace
