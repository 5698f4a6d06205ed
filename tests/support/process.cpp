/*
 * Starts programs for tests, waits for them within a time limit and collects their wait status. A
 * Child looks its program up on PATH, forks and execs, and learns through a pipe that closes on
 * exec whether the start worked. From then on a pid_ above zero means a process still to be
 * reaped; Wait and Stop set it back to 0 once they have the status, so that a pid the system may
 * reuse is not signalled. Xvfb and RunToEnd are built on Child.
 */
#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace support {
namespace {

using namespace std::chrono_literals;

// A name with a slash is returned as it is, without a look at the file. An empty PATH entry means
// the current directory, so ":/bin" tries "." and then "/bin". Empty when nothing executable is
// found.
std::string FindOnPath(const std::string& tool)
{
    if (tool.find('/') != std::string::npos) return tool;
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (size_t start = 0; start <= dirs.size();) {
        // After the last colon find gives npos, which min turns into the end of the string; start
        // then passes the size and ends the loop.
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string dir = end > start ? dirs.substr(start, end - start) : ".";
        const std::string candidate = dir + "/" + tool;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

// A descriptor above 3 and closed on exec, so that setting up 0 to 3 in the child never lands on it.
int Above3(int fd)
{
    if (fd < 0) return fd;
    // Takes the lowest free number from 10 up.
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
    ::close(fd);
    return moved;
}

// Only what is safe between fork and exec in a process that may have threads.
[[noreturn]] void ExecChild(pid_t parent, int report, int devNull, const Child::Options& o, const char* path,
                            char* const* argv, char* const* envp)
{
    // Killed when the test goes, however it goes; and the test may already have gone.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The death signal covers only a parent that dies after prctl; one that died before shows as a
    // changed parent pid.
    if (::getppid() != parent) ::_exit(127);
    // A blocked signal would stay blocked across exec, and the program might then ignore SIGTERM
    // from Stop.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);

    // Sends errno up the report pipe, where the constructor waits for it.
    const auto fail = [report] {
        const int e = errno;
        [[maybe_unused]] ssize_t n = ::write(report, &e, sizeof e);
        ::_exit(127);
    };
    // -1 leaves the inherited descriptor alone and -2 means /dev/null. The copy dup2 makes stays
    // open across exec.
    const auto place = [&](int from, int to) {
        if (from == -1) return;
        const int source = from == -2 ? devNull : from;
        // dup2 onto the same number changes nothing, so the close-on-exec flag has to be cleared
        // by hand.
        if (source == to) {
            if (::fcntl(to, F_SETFD, 0) != 0) fail();
        } else if (::dup2(source, to) < 0) {
            fail();
        }
    };
    // In ascending order, so an err of 1 follows wherever out has just been sent.
    place(-2, 0);
    place(o.out, 1);
    place(o.err, 2);
    if (o.fd3 >= 0) place(o.fd3, 3);
    if (!o.dir.empty() && ::chdir(o.dir.c_str()) != 0) fail();
    ::execve(path, argv, envp);
    // Reached only when execve failed, since on success it does not return.
    fail();
    ::_exit(127);
}

// The raw wait status, or nothing when the process still runs (without `block`) or waitpid fails.
// An interrupted call is repeated.
std::optional<int> Reap(pid_t pid, bool block)
{
    int status = 0;
    pid_t got;
    do {
        got = ::waitpid(pid, &status, block ? 0 : WNOHANG);
    } while (got < 0 && errno == EINTR);
    if (got == pid) return status;
    return std::nullopt;
}

}  // namespace

bool Have(const std::string& tool)
{
    return !FindOnPath(tool).empty();
}

// Entries of `drop` are prefixes: "LANG=" removes that one variable, "LC_" every variable that
// begins so. Those in `add` go at the end, with no check for a name already there.
std::vector<std::string> Environment(const std::vector<std::string>& drop, const std::vector<std::string>& add)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        bool keep = true;
        for (const std::string& d : drop) keep = keep && v.rfind(d, 0) != 0;
        if (keep) env.push_back(v);
    }
    env.insert(env.end(), add.begin(), add.end());
    return env;
}

// On any failure the reason is left in why_ and pid_ is not set.
Child::Child(const std::vector<std::string>& args, const Options& options)
{
    if (args.empty()) {
        why_ = "nothing to start";
        return;
    }
    const std::string path = FindOnPath(args[0]);
    if (path.empty()) {
        why_ = args[0] + " is not on PATH";
        return;
    }
    // Everything the child needs is made before the fork.
    std::vector<std::string> argStore = args;
    std::vector<std::string> envStore;
    if (options.env) envStore = *options.env;
    else envStore = Environment({}, {});
    // These arrays point into argStore and envStore, which must not change from here until the
    // fork.
    std::vector<char*> argv, envp;
    for (auto& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);

    int reportPipe[2];
    if (::pipe2(reportPipe, O_CLOEXEC) != 0) {
        why_ = std::string("no pipe: ") + std::strerror(errno);
        return;
    }
    const int reportRead = Above3(reportPipe[0]), reportWrite = Above3(reportPipe[1]);
    const int devNull = Above3(::open("/dev/null", O_RDWR | O_CLOEXEC));
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) ExecChild(parent, reportWrite, devNull, options, path.c_str(), argv.data(), envp.data());
    ::close(reportWrite);
    ::close(devNull);
    if (pid < 0) {
        why_ = std::string("cannot fork: ") + std::strerror(errno);
        ::close(reportRead);
        return;
    }
    // Waits until the child has either exec'd or failed. A successful exec closes its end and the
    // read returns 0; a failure brings an errno. Our own write end must be closed by now, or the
    // end of file would not come.
    int error = 0;
    ssize_t n;
    do {
        n = ::read(reportRead, &error, sizeof error);
    } while (n < 0 && errno == EINTR);
    ::close(reportRead);
    if (n == static_cast<ssize_t>(sizeof error)) {
        why_ = args[0] + " could not be started: " + std::strerror(error);
        // The child has reported and is exiting, so a blocking wait is short and leaves no zombie.
        Reap(pid, true);
        return;
    }
    pid_ = pid;
}

Child::Child(Child&& other) noexcept : pid_(other.pid_), why_(std::move(other.why_))
{
    // Leaves one owner, so the process is not stopped or reaped twice.
    other.pid_ = 0;
}

Child& Child::operator=(Child&& other) noexcept
{
    if (this != &other) {
        // The child held so far is ended first, as its pid is about to be overwritten.
        Stop();
        pid_ = other.pid_;
        why_ = std::move(other.why_);
        other.pid_ = 0;
    }
    return *this;
}

// With `oneLine`, the line without its newline, or an empty string if the limit, the end of the
// pipe or an error comes first, so half a line is not taken for a whole one. Otherwise whatever
// arrived until then.
std::string ReadFromPipe(int fd, std::chrono::milliseconds limit, bool oneLine)
{
    std::string got;
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left <= 0ms) return oneLine ? std::string() : got;
        pollfd p{fd, POLLIN, 0};
        // A timeout or an interrupted poll goes back to the clock, which decides whether to stop.
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buf[4096];
        // Byte by byte for a line, so that whatever follows the newline stays in the pipe.
        const ssize_t n = ::read(fd, buf, oneLine ? 1 : sizeof buf);
        if (n <= 0) return oneLine ? std::string() : got;
        if (oneLine && buf[0] == '\n') return got;
        got.append(buf, static_cast<size_t>(n));
    }
}

std::optional<int> WaitForEnd(pid_t pid, std::chrono::milliseconds limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    // Where the kernel has no pidfd, asked again every few milliseconds instead.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    std::optional<int> status;
    // Asks before looking at the clock, so a limit of 0 still collects a child that has already
    // ended.
    while (!(status = Reap(pid, false))) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left <= 0ms) break;
        // A pidfd turns readable when the process ends, which wakes the poll at once.
        if (pidfd >= 0) {
            pollfd p{pidfd, POLLIN, 0};
            ::poll(&p, 1, static_cast<int>(left.count()));
        } else {
            std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(5)));
        }
    }
    if (pidfd >= 0) ::close(pidfd);
    return status;
}

std::optional<int> Child::Wait(std::chrono::milliseconds limit)
{
    if (pid_ <= 0) return std::nullopt;
    const auto status = WaitForEnd(pid_, limit);
    if (status) pid_ = 0;
    return status;
}

// Goes from mild to hard: a child that has already ended just gives its status, then SIGTERM has 5
// seconds to work, then SIGKILL and a wait without limit. Nothing when there is no child.
std::optional<int> Child::Stop()
{
    if (pid_ <= 0) return std::nullopt;
    if (auto status = Wait(0ms)) return status;
    ::kill(pid_, SIGTERM);
    if (auto status = Wait(5s)) return status;
    ::kill(pid_, SIGKILL);
    auto status = Reap(pid_, true);
    pid_ = 0;
    return status;
}

Xvfb::Xvfb(int width, int height, const std::vector<std::string>& extraArgs)
{
    if (!Have("Xvfb")) {
        why_ = "needs Xvfb";
        return;
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        why_ = std::string("no pipe: ") + std::strerror(errno);
        return;
    }
    // -noreset: between two short-lived clients the server would start afresh and turn one away.
    std::vector<std::string> args = {"Xvfb", "-displayfd", "3", "-screen", "0",
                                     std::to_string(width) + "x" + std::to_string(height) + "x24",
                                     "-nolisten", "tcp", "-noreset"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    Child::Options options;
    // The server finds the pipe at descriptor 3, the number given to -displayfd. Once our write
    // end is closed below, a server that dies early ends the read instead of using up the 30
    // seconds.
    options.fd3 = fds[1];
    server_ = Child(args, options);
    ::close(fds[1]);
    if (!server_.Started()) {
        ::close(fds[0]);
        why_ = server_.WhyNot();
        return;
    }
    // The number once the server is ready, up to the end of the line: Xvfb writes the newline
    // apart, and ends itself should that write find the pipe closed.
    const std::string number = ReadFromPipe(fds[0], 30s, true);
    ::close(fds[0]);
    // Empty for a timeout and for a server that ended alike; display_ is set only past this point.
    if (number.empty()) {
        server_.Stop();
        why_ = "Xvfb did not start";
        return;
    }
    display_ = ":" + number;
}

// Takes the raw status from waitpid, not an exit code: a program that calls exit(3) gives "exit
// code 3".
std::string DescribeStatus(int status)
{
    if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return std::string("killed by ") + ::strsignal(WTERMSIG(status));
    return "status " + std::to_string(status);
}

std::string RunToEnd(const std::vector<std::string>& args, std::chrono::seconds limit)
{
    Child::Options options;
    // Output goes wherever the test's own output goes.
    options.out = options.err = -1;
    Child child(args, options);
    if (!child.Started()) return child.WhyNot();
    if (const auto status = child.Wait(limit)) return DescribeStatus(*status);
    return "still running after " + std::to_string(limit.count()) + " s";
}

}  // namespace support
