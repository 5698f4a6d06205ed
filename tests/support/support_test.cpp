// The tests' own support keeps its promises: a scratch folder is a new one of this user's under
// TMPDIR and goes with its scope, and what a test starts goes with the test even when the test is
// killed outright, as CTest's timeout kills it.
#include <gtest/gtest.h>

#include "support/process.h"
#include "support/scratch.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Sets TMPDIR for one scope.
struct TmpDir {
    std::string saved;
    bool had;
    explicit TmpDir(const std::string& value) : had(std::getenv("TMPDIR") != nullptr)
    {
        if (had) saved = std::getenv("TMPDIR");
        setenv("TMPDIR", value.c_str(), 1);
    }
    ~TmpDir()
    {
        if (had) setenv("TMPDIR", saved.c_str(), 1);
        else unsetenv("TMPDIR");
    }
};

}  // namespace

TEST(Scratch, AFolderOfItsOwnUnderTmpdirGoneWithItsScope)
{
    support::ScratchFolder outer("support-test");
    fs::path made;
    {
        TmpDir tmp(outer.Path().string());
        support::ScratchFolder folder("inner");
        made = folder.Path();
        EXPECT_EQ(made.parent_path(), outer.Path());
        EXPECT_EQ(made.filename().string().rfind("inner-", 0), 0u) << made;
        struct stat st{};
        ASSERT_EQ(::lstat(made.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        // What a test leaves in it goes too, a folder it made read-only included.
        fs::create_directories(folder / "locked/deep");
        std::ofstream(folder / "locked/deep/file") << "x";
        fs::permissions(folder / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    }
    EXPECT_FALSE(fs::exists(made));

    TmpDir missing((outer / "not-there").string());
    EXPECT_THROW(support::ScratchFolder("nowhere"), std::runtime_error);
}

TEST(Scratch, WholeFilesReadBackByteForByte)
{
    support::ScratchFolder folder("support-test");
    const std::string bytes("a\0b\r\n\xff", 6);
    std::ofstream(folder / "f", std::ios::binary) << bytes;
    EXPECT_EQ(support::ReadFile(folder / "f"), bytes);
    EXPECT_EQ(support::ReadBytes(folder / "f").size(), 6u);
    EXPECT_EQ(support::ReadFile(folder / "none"), "");
}

TEST(Child, AProgramThatCannotStartSaysWhy)
{
    support::ScratchFolder folder("support-test");
    const struct { const char* what; std::vector<std::string> args; std::string dir; } kCases[] = {
        {"not on PATH", {"plomek-no-such-tool"}, ""},
        {"no such file", {"/nonexistent/plomek"}, ""},
        {"not a program", {(folder / ".").string()}, ""},
        {"a working folder that is not there", {"true"}, (folder / "gone").string()},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        support::Child::Options options;
        options.dir = c.dir;
        support::Child child(c.args, options);
        EXPECT_FALSE(child.Started());
        EXPECT_FALSE(child.WhyNot().empty());
    }
    support::Child ok({"sh", "-c", "exit 3"}, {});
    ASSERT_TRUE(ok.Started()) << ok.WhyNot();
    const auto status = ok.Wait(10s);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(support::DescribeStatus(*status), "exit code 3");
}

TEST(Child, ATestKilledOutrightLeavesNothingRunning)
{
    // This process takes in what the killed test leaves, so that it can see each one end.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const bool withX = support::Have("Xvfb");
    int pids[2];
    ASSERT_EQ(::pipe(pids), 0);
    const pid_t test = ::fork();
    ASSERT_GE(test, 0);
    if (test == 0) {
        // The "test": a program and an X server started through the support, then it waits.
        ::close(pids[0]);
        support::Child sleeper({"sleep", "600"}, {});
        pid_t started[2] = {sleeper.Pid(), 0};
        std::optional<support::Xvfb> x;
        if (withX) {
            x.emplace(320, 200);
            started[1] = x->Pid();
        }
        [[maybe_unused]] ssize_t n = ::write(pids[1], started, sizeof started);
        ::pause();
        ::_exit(0);
    }
    ::close(pids[1]);
    pid_t started[2] = {0, 0};
    ASSERT_EQ(::read(pids[0], started, sizeof started), static_cast<ssize_t>(sizeof started));
    ::close(pids[0]);
    ASSERT_GT(started[0], 0) << "sleep did not start";
    if (withX) {
        ASSERT_GT(started[1], 0) << "Xvfb did not start";
    }

    ::kill(test, SIGKILL);
    ASSERT_TRUE(support::WaitForEnd(test, 10s));
    for (pid_t pid : started) {
        if (pid <= 0) continue;
        const auto status = support::WaitForEnd(pid, 10s);
        EXPECT_TRUE(status.has_value()) << "process " << pid << " outlived the test";
        if (status) {
            EXPECT_EQ(support::DescribeStatus(*status), support::DescribeStatus(SIGKILL));
        } else {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    if (!withX) GTEST_SKIP() << "needs Xvfb for the server's part";
}
