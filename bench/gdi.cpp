// GDI figures: stretching a full-screen picture into an 8-bit surface with colour matching, the
// score text, and loading a full-screen picture.
#include <benchmark/benchmark.h>
#include <windows.h>

#include "core/colour_match.h"
#include "core/gdi.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kW = 640, kH = 480;

void Put16(std::vector<uint8_t>& b, uint32_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// A 640 x 480 BMP: 8-bit with a 256-colour table unlike the display's, or 24-bit with a colour
// per pixel that rarely repeats, the hard case for a colour cache.
std::vector<uint8_t> Picture(int bits)
{
    const int stride = (kW * bits / 8 + 3) & ~3;
    const uint32_t table = bits == 8 ? 1024 : 0;
    std::vector<uint8_t> f = {'B', 'M'};
    Put32(f, 54 + table + stride * kH);
    Put32(f, 0);
    Put32(f, 54 + table);
    Put32(f, 40);
    Put32(f, kW);
    Put32(f, kH);
    Put16(f, 1);
    Put16(f, bits);
    for (int i = 0; i < 6; ++i) Put32(f, 0);
    if (bits == 8)
        for (int i = 0; i < 256; ++i) Put32(f, (i * 29 % 256) | (i * 13 % 256) << 8 | (i * 7 % 256) << 16);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            if (bits == 8) {
                f.push_back(static_cast<uint8_t>(x + y * 3));
            } else {
                f.push_back(static_cast<uint8_t>((x ^ y) & 0xFF));
                f.push_back(static_cast<uint8_t>(y * 255 / (kH - 1)));
                f.push_back(static_cast<uint8_t>(x * 255 / (kW - 1)));
            }
        }
        f.resize(f.size() + (stride - kW * bits / 8), 0);
    }
    return f;
}

std::string WritePicture(int bits)
{
    const std::string path =
        (std::filesystem::temp_directory_path() / ("bench_gdi_" + std::to_string(getpid()) + "_" + std::to_string(bits) + ".bmp"))
            .string();
    const auto bytes = Picture(bits);
    FILE* out = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    return path;
}

std::array<PALETTEENTRY, 256> Ramp(int shift)
{
    std::array<PALETTEENTRY, 256> p{};
    for (int i = 0; i < 256; ++i) {
        const int k = (i + shift) & 0xFF;
        p[i] = PALETTEENTRY{static_cast<BYTE>(((k >> 5) & 7) * 255 / 7), static_cast<BYTE>(((k >> 2) & 7) * 255 / 7),
                            static_cast<BYTE>((k & 3) * 255 / 3), 0};
    }
    return p;
}

struct Screen {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(kW * kH);
    HDC dc = plat::OpenSurfaceDC({pixels.data(), kW, kH, kW, 8});
    ~Screen() { plat::CloseSurfaceDC(dc); }
};

struct Loaded {
    std::string path;
    HANDLE bitmap;
    HDC dc = CreateCompatibleDC(NULL);
    explicit Loaded(int bits)
        : path(WritePicture(bits)),
          bitmap(LoadImageA(NULL, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION))
    {
        SelectObject(dc, bitmap);
    }
    ~Loaded()
    {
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
        DeleteObject(h);
    }
    std::filesystem::remove(path);
}
BENCHMARK(LoadImage8BitFile)->Unit(benchmark::kMillisecond);

}  // namespace
