// Programs a test starts: the game, a virtual X server. Each goes with the test however the test
// ends: stopped at the end of its scope, and killed by the kernel should the test die first (a
// crash, CTest's timeout), so no server is left running on a shared machine.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace support {

// Whether `tool` is a program on PATH.
bool Have(const std::string& tool);

// This process's environment without the variables whose names start with one of `drop`, then `add`.
std::vector<std::string> Environment(const std::vector<std::string>& drop, const std::vector<std::string>& add);

class Child {
public:
    struct Options {
        std::optional<std::vector<std::string>> env;  // the whole environment; this process's when unset
        std::string dir;                              // the working directory; this process's when empty
        int out = -2;                                 // standard output: a descriptor, -1 inherited, -2 /dev/null
        int err = -2;                                 // standard error, the same
        int fd3 = -1;                                 // given to the program as descriptor 3
    };

    Child() = default;
    // `args[0]` found on PATH unless it names a path. Started() says whether it runs, WhyNot() why not.
    Child(const std::vector<std::string>& args, const Options& options);
    ~Child() { Stop(); }
    Child(Child&& other) noexcept;
    Child& operator=(Child&& other) noexcept;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool Started() const { return pid_ > 0; }
    const std::string& WhyNot() const { return why_; }
    pid_t Pid() const { return pid_; }

    // Its wait status once it has ended, waiting up to `limit`; nothing while it runs on.
    std::optional<int> Wait(std::chrono::milliseconds limit);
    // SIGTERM, a few seconds for it to go, then SIGKILL; the status it ended with.
    std::optional<int> Stop();

private:
    pid_t pid_ = 0;
    std::string why_;
};

// An X server of its own, `width` x `height` x 24: Xvfb chooses a free display and names it on a
// pipe (-displayfd), so two tests never race for one.
class Xvfb {
public:
    Xvfb(int width, int height, const std::vector<std::string>& extraArgs = {});
    bool Started() const { return !display_.empty(); }
    const std::string& WhyNot() const { return why_; }
    const std::string& Display() const { return display_; }  // ":N"
    pid_t Pid() const { return server_.Pid(); }

private:
    Child server_;
    std::string display_;
    std::string why_;
};

// What a program writes to `fd` within `limit`: its first line (without the newline) when
// `oneLine`, else everything until it closes its end. Empty when nothing came in time.
std::string ReadFromPipe(int fd, std::chrono::milliseconds limit, bool oneLine);

// The wait status of `pid`, a child of this process, once it has ended, waiting up to `limit`;
// nothing while it runs on. Woken by the end itself, not by asking again and again.
std::optional<int> WaitForEnd(pid_t pid, std::chrono::milliseconds limit);

// "exit code 3", "killed by Segmentation fault".
std::string DescribeStatus(int status);

// Runs `args` with this process's environment and output to its end: how it ended, why it could
// not start, or that it was still running after `limit` (and was stopped).
std::string RunToEnd(const std::vector<std::string>& args, std::chrono::seconds limit = std::chrono::seconds(60));

}  // namespace support
