// The real program on a virtual X display of its own, looked at from outside: in a window, after
// Alt+Enter to full screen and back, and after the window is resized, a screenshot shows the whole
// background at the scale that fits, with black bars around it.
#include <gtest/gtest.h>

#include "support/process.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string kProgram = std::string(PLOMEK_DATA_DIR) + "/../plomek";

std::string Output(const std::string& command)
{
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    uint32_t At(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height) return 0xFFFFFFFF;
        const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
        return uint32_t{rgb[i]} << 16 | uint32_t{rgb[i + 1]} << 8 | rgb[i + 2];
    }
};

// A binary PPM as ImageMagick writes it.
Image ReadPpm(const std::string& bytes)
{
    Image img;
    int maxval = 0, used = 0;
    if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &img.width, &img.height, &maxval, &used) != 3 || maxval != 255)
        return {};
    const size_t start = static_cast<size_t>(used) + 1;
    const size_t size = static_cast<size_t>(img.width) * static_cast<size_t>(img.height) * 3;
    if (bytes.size() < start + size) return {};
    img.rgb.assign(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                   bytes.begin() + static_cast<std::ptrdiff_t>(start + size));
    return img;
}

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

class SdlScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::access(kProgram.c_str(), X_OK) != 0) GTEST_SKIP() << "no program at " << kProgram;
        for (const char* tool : {"Xvfb", "xdotool", "import", "convert"})
            if (!support::Have(tool)) GTEST_SKIP() << "needs " << tool;
        xvfb.emplace(1280, 1024);
        ASSERT_TRUE(xvfb->Started()) << xvfb->WhyNot();
        display = xvfb->Display();
        back = ReadPpm(Output("convert '" + std::string(PLOMEK_DATA_DIR) + "/back.bmp' -depth 8 ppm:-"));
        ASSERT_EQ(back.width, 640);
    }

    void TearDown() override
    {
        game.Stop();
    }

    std::string X(const std::string& command) { return Output("DISPLAY=" + display + " " + command + " 2>/dev/null"); }

    void StartWindowed(const std::string& renderer)
    {
        game.Stop();
        window.clear();
        support::Child::Options options;
        options.env = support::Environment({"PLOMEK_", "SDL_", "DISPLAY="},
                                           {"DISPLAY=" + display, "PLOMEK_WINDOWED=1", "PLOMEK_RENDERER=" + renderer});
        options.dir = PLOMEK_DATA_DIR;
        options.out = options.err = -1;
        game = support::Child({kProgram}, options);
        ASSERT_TRUE(game.Started()) << game.WhyNot();
        for (int i = 0; i < 100 && window.empty(); ++i, Sleep(100)) {
            window = X("xdotool search --classname '^plomek$'");
            if (const size_t nl = window.find('\n'); nl != std::string::npos) window.resize(nl);
        }
        ASSERT_FALSE(window.empty()) << "no game window appeared";
    }

    // Where the picture should be on the screen: the window's place, its size, the scale that fits.
    // Screenshots are taken until one shows it, for up to 5 s: the picture shown is the event waited for.
    void ExpectPicture(const std::string& when)
    {
        std::vector<std::string> problems;
        for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);;) {
            problems = PictureProblems();
            if (problems.empty() || std::chrono::steady_clock::now() > deadline) break;
            Sleep(50);
        }
        for (const std::string& p : problems) ADD_FAILURE() << when << ": " << p;
    }

    // Alt+Enter, and the wait until the window has taken its new size: a picture checked before that
    // would be the old one, rightly placed in the old window.
    void AltEnter()
    {
        const std::string before = X("xdotool getwindowgeometry --shell " + window);
        X("xdotool key alt+Return");
        for (int i = 0; i < 100 && X("xdotool getwindowgeometry --shell " + window) == before; ++i) Sleep(20);
    }

    std::vector<std::string> PictureProblems()
    {
        std::vector<std::string> problems;
        int x = 0, y = 0, w = 0, h = 0;
        const std::string geometry = X("xdotool getwindowgeometry --shell " + window);
        for (const char* key : {"X=", "Y=", "WIDTH=", "HEIGHT="}) {
            const size_t at = geometry.find(std::string("\n") + key);
            const int v = at == std::string::npos ? -1 : std::atoi(geometry.c_str() + at + 1 + std::strlen(key));
            (key[0] == 'X' ? x : key[0] == 'Y' ? y : key[0] == 'W' ? w : h) = v;
        }
        if (w <= 0) return {"no window geometry: " + geometry};
        const Image shot = ReadPpm(X("import -window root -depth 8 ppm:-"));
        if (shot.width != 1280) return {"no screenshot"};
        const int scale = std::min(w / 640, h / 480);
        if (scale < 1) return {"window " + std::to_string(w) + "x" + std::to_string(h)};
        const int left = x + (w - 640 * scale) / 2, top = y + (h - 480 * scale) / 2;
        // The corners and edges of the picture, away from the well, the preview and the numbers.
        const int points[][2] = {{2, 2}, {637, 2}, {2, 477}, {637, 477}, {10, 250}, {630, 10}, {400, 470}, {320, 2}};
        for (const auto& p : points)
            for (int dy = 0; dy < scale; ++dy)
                for (int dx = 0; dx < scale; ++dx) {
                    const uint32_t got = shot.At(left + p[0] * scale + dx, top + p[1] * scale + dy);
                    const uint32_t want = back.At(p[0], p[1]);
                    if (got != want && problems.size() < 5) {
                        char text[128];
                        std::snprintf(text, sizeof text, "(%d, %d) shows %x, the background has %x", p[0], p[1], got, want);
                        problems.push_back(text);
                    }
                }
        // Bars, where the window is larger than the picture.
        if (left > x && shot.At(left - 1, top + 10) != 0u) problems.push_back("left bar");
        if (top > y && shot.At(left + 10, top - 1) != 0u) problems.push_back("top bar");
        if (left + 640 * scale < x + w && shot.At(left + 640 * scale, top + 10) != 0u) problems.push_back("right bar");
        if (top + 480 * scale < y + h && shot.At(left + 10, top + 480 * scale) != 0u) problems.push_back("bottom bar");
        return problems;
    }

    std::optional<support::Xvfb> xvfb;
    support::Child game;
    std::string display, window;
    Image back;
};

// Each way to the screen in a process of its own, so that the two run side by side.
class SdlScreenOn : public SdlScreen, public ::testing::WithParamInterface<const char*> {};

TEST_P(SdlScreenOn, WholePictureInAWindowInFullScreenAndAfterResizing)
{
    {
        const std::string renderer = GetParam();
        StartWindowed(renderer);
        ExpectPicture("in a window at its first size");
        X("xdotool windowfocus --sync " + window);
        AltEnter();
        ExpectPicture("after Alt+Enter to full screen");
        AltEnter();
        ExpectPicture("after Alt+Enter back to the window");
        X("xdotool windowsize --sync " + window + " 700 520");
        ExpectPicture("after resizing to 700 x 520");
        X("xdotool windowsize --sync " + window + " 1280 1000");
        ExpectPicture("after resizing to 1280 x 1000");
    }
}

INSTANTIATE_TEST_SUITE_P(Renderers, SdlScreenOn, ::testing::Values("surface", "gpu"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
