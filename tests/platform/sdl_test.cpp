// The program players run, on the SDL backend with SDL's off-screen driver: it opens its window,
// runs, and a request to quit from outside (what closing the window sends) ends it with 0.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// The program sits at the top of the build tree, beside the pictures' folder.
const std::string kProgram = std::string(PLOMEK_DATA_DIR) + "/../plomek";

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(Sdl, TheProgramRunsOffscreenAndQuitsWhenAsked)
{
    if (::access(kProgram.c_str(), X_OK) != 0) GTEST_SKIP() << "no program at " << kProgram;
    const std::string errPath = ::testing::TempDir() + "sdl_test_" + std::to_string(::getpid()) + ".err";

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (v.rfind("SDL_VIDEODRIVER=", 0) != 0 && v.rfind("PLOMEK_", 0) != 0 && v.rfind("ASAN_OPTIONS=", 0) != 0)
            env.push_back(v);
    }
    // The graphics drivers SDL loads keep some memory past the end; under the sanitizers that is
    // theirs to answer for, not the program's.
    env.push_back("ASAN_OPTIONS=detect_leaks=0");
    env.push_back("SDL_VIDEODRIVER=offscreen");
    env.push_back("PLOMEK_NO_VSYNC=1");
    std::vector<char*> envp;
    for (auto& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The pictures are read from the working directory.
    posix_spawn_file_actions_addchdir_np(&actions, PLOMEK_DATA_DIR);
    std::string program = kProgram;
    char* argv[] = {program.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, kProgram.c_str(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);

    // Let it get going, then ask it to quit; it must go by itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ::kill(pid, SIGTERM);
    int status = 0;
    pid_t done = 0;
    for (int i = 0; i < 300 && done == 0; ++i) {
        done = ::waitpid(pid, &status, WNOHANG);
        if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (done == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        FAIL() << "the program did not quit";
    }
    const std::string err = ReadFile(errPath);
    std::remove(errPath.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << err;
    EXPECT_EQ(WEXITSTATUS(status), 0) << err;
    // Nothing went wrong on the way: no failed start-up box, no missing display.
    EXPECT_EQ(err, "");
}

}  // namespace
