// The program players run, looked at from outside on SDL's off-screen driver: it opens its window,
// runs, and a request to quit from outside (what closing the window sends) ends it with 0; a
// standard error that nobody reads any more never ends it.
#include <gtest/gtest.h>

#include "support/process.h"
#include "support/scratch.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The program sits at the top of the build tree, beside the pictures' folder.
const std::string kProgram = std::string(PLOMEK_DATA_DIR) + "/../plomek";

// This process's environment without the display's and the layer's settings, then `extra`:
// the program runs on the off-screen driver unless `extra` says otherwise.
std::vector<std::string> Environment(const std::vector<std::string>& extra)
{
    // The graphics drivers SDL loads keep some memory past the end; under the sanitizers that is
    // theirs to answer for, not the program's.
    std::vector<std::string> add = {"ASAN_OPTIONS=detect_leaks=0", "SDL_VIDEODRIVER=offscreen"};
    add.insert(add.end(), extra.begin(), extra.end());
    return support::Environment({"SDL_VIDEODRIVER=", "PLOMEK_", "ASAN_OPTIONS="}, add);
}

// Starts the program in `dir`, where it reads its pictures, with standard error on `errFd`.
support::Child Start(const std::vector<std::string>& env, const std::string& dir, int errFd)
{
    support::Child::Options options;
    options.env = env;
    options.dir = dir;
    options.out = -1;
    options.err = errFd;
    return support::Child({kProgram}, options);
}

// The pictures in a folder of their own, without those named; removed at the end of the scope.
struct Pictures {
    support::ScratchFolder scratch{"plomek-sdl-pictures"};
    std::string folder = scratch.Path().string();
    explicit Pictures(std::initializer_list<const char*> without = {})
    {
        for (const char* name : {"back.bmp", "block.bmp", "gameover.bmp", "clear.bmp"}) {
            bool skip = false;
            for (const char* w : without) skip = skip || std::string(w) == name;
            if (!skip) fs::copy_file(fs::path(PLOMEK_DATA_DIR) / name, scratch / name);
        }
    }
};

// One line from `fd`, waiting up to `seconds` for it; empty when none came.
std::string ReadLine(int fd, int seconds)
{
    return support::ReadFromPipe(fd, std::chrono::seconds(seconds), true);
}

// How often the program's main thread has gone to sleep of its own accord: once per frame while
// it keeps the display's pace.
long Sleeps(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    long value = -1;
    while (in >> key) {
        if (key == "voluntary_ctxt_switches:") {
            in >> value;
            break;
        }
    }
    return value;
}

void SkipWithoutProgram()
{
    if (::access(kProgram.c_str(), X_OK) != 0) GTEST_SKIP() << "no program at " << kProgram;
}

TEST(Sdl, TheProgramRunsOffscreenAndQuitsWhenAsked)
{
    SkipWithoutProgram();
    const support::ScratchFolder scratch("plomek-sdl");
    const std::string errPath = (scratch / "err").string();
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(err, 0);
    // PLOMEK_T0_NS makes the program say when its first frame is out, which is what is waited for.
    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::system_clock::now().time_since_epoch()).count();
    support::Child game = Start(Environment({"PLOMEK_NO_VSYNC=1", "PLOMEK_T0_NS=" + std::to_string(now)}), PLOMEK_DATA_DIR, err);
    ::close(err);
    ASSERT_TRUE(game.Started()) << game.WhyNot();

    // Once it is going, it is asked to quit; it must go by itself.
    for (int i = 0; i < 1000 && support::ReadFile(errPath).find("first frame") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_NE(support::ReadFile(errPath).find("first frame"), std::string::npos) << "no frame within 10 s";
    ::kill(game.Pid(), SIGTERM);
    const std::optional<int> status = game.Wait(30s);
    std::string text = support::ReadFile(errPath);
    ASSERT_TRUE(status) << "the program did not quit";
    EXPECT_EQ(support::DescribeStatus(*status), "exit code 0") << text;
    // Nothing went wrong on the way (no failed start-up box, no missing display): the only lines are
    // the two the measurement asked for.
    std::string others;
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at);
        if (line.rfind("plomek: first frame ", 0) != 0 && line.find(" frames in ") == std::string::npos) others += line + "\n";
        at = end + 1;
    }
    EXPECT_EQ(others, "");
}

TEST(Sdl, AStartUpFailureOnAClosedStandardErrorStillEndsWithZero)
{
    SkipWithoutProgram();
    Pictures pictures({"clear.bmp"});
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);  // the program must not hold the reading end itself
    ::close(fds[0]);  // the reader went before the box's text comes
    support::Child game = Start(Environment({}), pictures.folder, fds[1]);
    ::close(fds[1]);
    ASSERT_TRUE(game.Started()) << game.WhyNot();
    const std::optional<int> status = game.Wait(30s);
    ASSERT_TRUE(status) << "the program did not end";
    EXPECT_EQ(support::DescribeStatus(*status), "exit code 0");
}

TEST(Sdl, AReaderOfStandardErrorGoneInPlayDoesNotEndTheGame)
{
    SkipWithoutProgram();
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);  // the program must not hold the reading end itself
    // Its first frame says when it came; the reader takes that line and goes, as `head -1` does.
    const std::string t0 = std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                              std::chrono::system_clock::now().time_since_epoch())
                                              .count());
    support::Child game = Start(Environment({"PLOMEK_T0_NS=" + t0}), PLOMEK_DATA_DIR, fds[1]);
    ::close(fds[1]);
    ASSERT_TRUE(game.Started()) << game.WhyNot();
    const std::string first = ReadLine(fds[0], 30);
    ::close(fds[0]);
    EXPECT_NE(first.find("first frame"), std::string::npos) << first;

    // A few more frames, so that the end has its count of frames to write, to nobody.
    const long before = Sleeps(game.Pid());
    for (int i = 0; i < 100 && Sleeps(game.Pid()) < before + 5; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(::kill(game.Pid(), 0), 0) << "the game went";
    ::kill(game.Pid(), SIGTERM);
    const std::optional<int> status = game.Wait(30s);
    ASSERT_TRUE(status) << "the program did not quit";
    EXPECT_EQ(support::DescribeStatus(*status), "exit code 0");
}

// Everything the program writes to `fd` until it closes it.
std::string ReadAll(int fd, int seconds)
{
    return support::ReadFromPipe(fd, std::chrono::seconds(seconds), false);
}

TEST(Sdl, VariablesThatAreNotUnderstoodAreToldOnceAndTheGamePlaysOn)
{
    SkipWithoutProgram();
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    support::Child game = Start(Environment({"PLOMEK_T0_NS=garbage", "PLOMEK_RENDERER=opengl", "PLOMEK_WINDOWED=yes"}),
                            PLOMEK_DATA_DIR, fds[1]);
    ::close(fds[1]);
    ASSERT_TRUE(game.Started()) << game.WhyNot();
    std::string said;
    for (int i = 0; i < 3; ++i) said += ReadLine(fds[0], 30) + "\n";
    const long before = Sleeps(game.Pid());
    for (int i = 0; i < 100 && Sleeps(game.Pid()) < before + 5; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::kill(game.Pid(), SIGTERM);
    said += ReadAll(fds[0], 30);
    ::close(fds[0]);
    const std::optional<int> status = game.Wait(30s);
    ASSERT_TRUE(status) << "the program did not quit";
    EXPECT_EQ(support::DescribeStatus(*status), "exit code 0");
    // No frame time made of garbage, nothing else: one line for each.
    EXPECT_EQ(said,
              "plomek: PLOMEK_WINDOWED=yes is not understood (1 or 0); going on without it\n"
              "plomek: PLOMEK_RENDERER=opengl is not understood (surface or gpu); going on without it\n"
              "plomek: PLOMEK_T0_NS=garbage is not understood (nanoseconds since 1970 up to now, as date +%s%N "
              "gives); going on without it\n");
}

TEST(Sdl, WithoutADisplayThePlayerGetsOneLineAndNothingFromTheLibraries)
{
    // SDL left to choose its driver, no display named; Wayland's library has its own words when
    // it finds no runtime folder, so both ways are tried.
    SkipWithoutProgram();
    const support::ScratchFolder runtime("plomek-sdl-runtime");  // 0700, as a runtime folder must be
    for (const bool withRuntime : {false, true}) {
        SCOPED_TRACE(withRuntime ? "XDG_RUNTIME_DIR set" : "XDG_RUNTIME_DIR unset");
        std::vector<std::string> env;
        for (const std::string& v : Environment({})) {
            bool drop = false;
            for (const char* name : {"SDL_VIDEODRIVER=", "DISPLAY=", "WAYLAND_DISPLAY=", "XDG_RUNTIME_DIR="})
                drop = drop || v.rfind(name, 0) == 0;
            if (!drop) env.push_back(v);
        }
        if (withRuntime) env.push_back("XDG_RUNTIME_DIR=" + runtime.Path().string());
        int fds[2];
        ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        support::Child game = Start(env, PLOMEK_DATA_DIR, fds[1]);
        ::close(fds[1]);
        ASSERT_TRUE(game.Started()) << game.WhyNot();
        const std::string said = ReadAll(fds[0], 30);
        ::close(fds[0]);
        const std::optional<int> status = game.Wait(30s);
        ASSERT_TRUE(status) << "the program did not end";
        EXPECT_EQ(support::DescribeStatus(*status), "exit code 0");
        EXPECT_EQ(said,
                  "plomek: the window cannot be opened: there is no display to show it on (neither DISPLAY nor "
                  "WAYLAND_DISPLAY is set)\n");
    }
}

}  // namespace
