// A folder's listing (FindFirstFileA, FindNextFileA, FindClose) and asking after a process
// (OpenProcess): the names a pattern takes, what each entry is without following a link, and the
// errors Windows gives.
#include <windows.h>

#include "support/fresh_start.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <map>
#include <set>
#include <string>

namespace {

// Checks folder searches against a real scratch folder that SetUp fills with three regular files,
// a folder, a FIFO and two links, one of them dangling. Tests either gather a whole search through
// List, which opens, walks and closes it, or drive the handle themselves to check errors and
// closing. The OpenProcess test uses no fixture: it calls FreshStart itself and takes a dead
// process id from EndedProcess.
class Find : public ::testing::Test {
protected:
    void SetUp() override
    {
        harness::FreshStart();
        std::ofstream(scratch_ / "scores") << "table";
        // Ten bytes, the size a later test expects in nFileSizeLow.
        std::ofstream(scratch_ / "scores.12.new") << "0123456789";
        std::ofstream(scratch_ / "Notes.TXT") << "notes";
        ASSERT_EQ(mkdir((scratch_ / "sub.new").c_str(), 0700), 0);
        ASSERT_EQ(mkfifo((scratch_ / "fifo.new").c_str(), 0600), 0);
        ASSERT_EQ(symlink("scores", (scratch_ / "link.new").c_str()), 0);
        // The target does not exist, so a listing that followed links could not describe this
        // entry.
        ASSERT_EQ(symlink("/nowhere/at/all", (scratch_ / "dangling.new").c_str()), 0);
    }
    std::string Pattern(const char* pattern) const { return (scratch_ / pattern).string(); }

    // Every entry FindFirstFileA and FindNextFileA give for `pattern`, by name, with its attributes.
    std::map<std::string, DWORD> List(const char* pattern) const
    {
        std::map<std::string, DWORD> found;
        WIN32_FIND_DATAA d;
        HANDLE h = FindFirstFileA(Pattern(pattern).c_str(), &d);
        if (h == INVALID_HANDLE_VALUE) return found;
        // FindFirstFileA has already filled d with the first entry, so the body runs before
        // FindNextFileA is asked for another.
        do {
            found[d.cFileName] = d.dwFileAttributes;
        } while (FindNextFileA(h, &d));
        // FindNextFileA returns FALSE both at the end and on failure; the error code tells them
        // apart, and is read before FindClose can change it.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
        EXPECT_TRUE(FindClose(h));
        return found;
    }

    support::ScratchFolder scratch_{"plomek-find"};
};

// A process of this user's that has ended and been reaped: no process has its id now.
DWORD EndedProcess()
{
    const pid_t pid = fork();
    // _exit ends the child without running exit handlers or flushing output buffers copied from
    // the test process.
    if (pid == 0) _exit(0);
    int status = 0;
    // Until it is waited for, an ended child stays a zombie and its id is still taken.
    waitpid(pid, &status, 0);
    return static_cast<DWORD>(pid);
}

}  // namespace

TEST_F(Find, APatternTakesTheNamesWindowsWouldGive)
{
    struct Case { const char* pattern; std::set<std::string> names; };
    const Case kCases[] = {
        {"*", {"scores", "scores.12.new", "Notes.TXT", "sub.new", "fifo.new", "link.new", "dangling.new"}},
        {"*.*", {"scores", "scores.12.new", "Notes.TXT", "sub.new", "fifo.new", "link.new", "dangling.new"}},
        {"*.new", {"scores.12.new", "sub.new", "fifo.new", "link.new", "dangling.new"}},
        {"scores.*.new", {"scores.12.new"}},
        {"scores.??.new", {"scores.12.new"}},
        {"scores.?.new", {}},
        {"notes.txt", {"Notes.TXT"}},  // letters in either case, as Windows matches them
        {"scores", {"scores"}},
        {"*s", {"scores"}},
        {"nothing*", {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pattern);
        std::set<std::string> names;
        // List gives an empty map when the search cannot start, which is what the cases with no
        // names expect.
        for (const auto& [name, attributes] : List(c.pattern)) names.insert(name);
        EXPECT_EQ(names, c.names);
    }
}

TEST_F(Find, EachEntryIsWhatItIsNotWhatALinkPointsAt)
{
    const auto found = List("*");
    ASSERT_EQ(found.size(), 7u);
    EXPECT_EQ(found.at("scores"), static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(found.at("sub.new"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(found.at("fifo.new"), static_cast<DWORD>(FILE_ATTRIBUTE_DEVICE));
    // The target is the regular file "scores"; following the link would give FILE_ATTRIBUTE_NORMAL
    // instead.
    EXPECT_EQ(found.at("link.new"), static_cast<DWORD>(FILE_ATTRIBUTE_REPARSE_POINT));
    EXPECT_EQ(found.at("dangling.new"), static_cast<DWORD>(FILE_ATTRIBUTE_REPARSE_POINT));

    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA(Pattern("scores.12.new").c_str(), &d);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(d.nFileSizeLow, 10u);
    EXPECT_EQ(d.nFileSizeHigh, 0u);
    // A FILETIME counts 100 ns steps from 1601, so the high half of a present-day time is not
    // zero.
    EXPECT_NE(d.ftLastWriteTime.dwHighDateTime, 0u);
    EXPECT_TRUE(FindClose(h));
    h = FindFirstFileA(Pattern("link.new").c_str(), &d);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // For a reparse point, dwReserved0 carries the tag that says which kind it is.
    EXPECT_EQ(d.dwReserved0, static_cast<DWORD>(IO_REPARSE_TAG_SYMLINK));
    EXPECT_TRUE(FindClose(h));
}

TEST_F(Find, TheListingIsTakenWholeSoRemovingAsItGoesSkipsNothing)
{
    for (int i = 0; i < 40; i++) std::ofstream(scratch_ / ("many" + std::to_string(i) + ".new")) << i;
    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA(Pattern("many*.new").c_str(), &d);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    int n = 0;
    do {
        // The folder shrinks while the search is open. A listing read piecemeal could lose its
        // place and miss names; the count of 40 shows that none was missed.
        EXPECT_TRUE(DeleteFileA((scratch_ / d.cFileName).c_str())) << d.cFileName;
        n++;
    } while (FindNextFileA(h, &d));
    EXPECT_TRUE(FindClose(h));
    EXPECT_EQ(n, 40);
}

TEST_F(Find, NothingFoundAndBadHandlesSayWhy)
{
    WIN32_FIND_DATAA d;
    // The folder exists but no name fits, so the file is what is missing; in the next two cases
    // the folder part of the path is at fault.
    EXPECT_EQ(FindFirstFileA(Pattern("nothing*").c_str(), &d), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(FindFirstFileA(Pattern("no-such-folder/*").c_str(), &d), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(FindFirstFileA(Pattern("scores/*").c_str(), &d), INVALID_HANDLE_VALUE);  // a file, not a folder
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(FindFirstFileA(nullptr, &d), INVALID_HANDLE_VALUE);
    EXPECT_EQ(FindFirstFileA(Pattern("*").c_str(), nullptr), INVALID_HANDLE_VALUE);

    HANDLE h = FindFirstFileA(Pattern("scores").c_str(), &d);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(FindNextFileA(h, &d));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    // The refusal must also leave the search open, since FindClose succeeds on the same handle
    // next.
    EXPECT_FALSE(CloseHandle(h)) << "a search is closed by FindClose alone";
    EXPECT_TRUE(FindClose(h));
    EXPECT_FALSE(FindClose(h));
    EXPECT_FALSE(FindNextFileA(h, &d));
    EXPECT_FALSE(FindClose(INVALID_HANDLE_VALUE));
    EXPECT_FALSE(FindClose(nullptr));
}

TEST(OpenProcess, SaysWhetherAProcessOfThisIdRuns)
{
    harness::FreshStart();
    HANDLE self = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, GetCurrentProcessId());
    ASSERT_NE(self, nullptr);
    HANDLE parent = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(getppid()));
    EXPECT_NE(parent, nullptr);
    EXPECT_NE(self, parent);
    EXPECT_TRUE(CloseHandle(self));
    EXPECT_FALSE(CloseHandle(self)) << "closed once only";
    if (parent) {
        EXPECT_TRUE(CloseHandle(parent));
    }

    // As signed 32-bit ids the last two are -1 and -2147483648. To POSIX kill, 0 and negative ids
    // mean groups of processes, so they must not pass for one running process.
    for (DWORD id : {EndedProcess(), DWORD{0}, DWORD{0xFFFFFFFF}, DWORD{0x80000000}}) {
        SCOPED_TRACE(id);
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    // Another user's process is there, but not this user's to ask about.
    if (getuid() != 0 && kill(1, 0) != 0 && errno == EPERM) {
        // Signal 0 sends nothing and only asks; EPERM means process 1 exists under another user.
        // Where the test may signal process 1, this check does not run.
        EXPECT_EQ(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, 1), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
}
