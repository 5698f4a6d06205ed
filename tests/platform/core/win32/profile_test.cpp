// The layer's profile, file and folder calls, as the game's settings and scores use them.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/launch/options.h"
#include "core/testing/testing.h"
#include "support/fresh_start.h"
#include "support/scratch.h"

namespace fs = std::filesystem;

namespace {

// Exercises settings files, folder lookup, file handles and the saved window choice on real files
// in a fresh scratch folder. Tests lay files out and read them back with ordinary streams, so the
// layer's own reading and writing are checked from outside. Get and List wrap the profile read for
// one value and for a list of names. Tests that redirect environment variables copy the old values
// first, because the process shares them, and point them into the scratch folder before anything
// is written.
struct Scratch {
    support::ScratchFolder folder{"plomek-profile"};
    // Initialised from folder, so it must stay declared after it.
    fs::path root = folder.Path();
    Scratch() { harness::FreshStart(); }
    std::string Path(const char* name) const { return (root / name).string(); }
    // Binary mode keeps line endings as given, and the temporary stream closes at the end of the
    // statement, so the text is on disk before the next call.
    void Write(const char* name, const std::string& text) const { std::ofstream(root / name, std::ios::binary) << text; }
    std::string Read(const char* name) const { return support::ReadFile(root / name); }
};

std::string Get(const char* section, const char* key, const char* fallback, const std::string& file)
{
    // Room for 63 characters and the NUL; a longer value would come back cut short.
    char value[64];
    GetPrivateProfileStringA(section, key, fallback, value, sizeof(value), file.c_str());
    return value;
}

// A null key asks for the key names of a section, and a null section for the names of the
// sections.
std::vector<std::string> List(const char* section, const std::string& file, DWORD size = 256)
{
    std::vector<char> buffer(size);
    GetPrivateProfileStringA(section, nullptr, "", buffer.data(), size, file.c_str());
    std::vector<std::string> names;
    // The names lie end to end, each with its NUL, and an empty name ends the list:
    // "Game\0keys\0\0" gives two. The step of strlen + 1 lands on the next name or on that final
    // NUL.
    for (const char* p = buffer.data(); *p; p += std::strlen(p) + 1) names.emplace_back(p);
    return names;
}

}  // namespace

TEST(Profile, ValuesAreReadAsWindowsReadsThem)
{
    Scratch s;
    s.Write("a.ini",
            "stray=line before any section\n"
            "[Game]\n"
            "  Delay = 85  \n"
            "; a comment=no\n"
            "quoted=\"two words\"\n"
            "empty=\n"
            "junk line\n"
            "[keys]\r\n"
            "left=H\r\n"
            "[game]\n"
            "delay=999\n");
    const std::string f = s.Path("a.ini");
    // The fallback "(none)" tells a missing key from one that is present but empty, which gives
    // "". The stray line belongs to no section, and a line starting with ";" is a comment even
    // though it has an "=".
    const struct { const char* section; const char* key; const char* want; } kCases[] = {
        {"game", "delay", "85"},           // names in any case; the first of two sections counts
        {"GAME", "DELAY", "85"},
        {"game", "quoted", "two words"},   // quotes go
        {"game", "empty", ""},
        {"game", "; a comment", "(none)"},
        {"game", "stray", "(none)"},
        {"keys", "left", "H"},             // CR LF lines
        {"keys", "right", "(none)"},
        {"sound", "on", "(none)"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(Get(c.section, c.key, "(none)", f), c.want) << c.section << "/" << c.key;
    // The 85 comes from the first section of that name, not the 999 in the later "[game]".
    EXPECT_EQ(GetPrivateProfileIntA("game", "delay", 70, f.c_str()), 85u);
    EXPECT_EQ(GetPrivateProfileIntA("game", "quoted", 70, f.c_str()), 0u) << "no digits: 0";
    // Only a missing key takes the default 70; a value that is present but not a number counts as
    // 0.
    EXPECT_EQ(GetPrivateProfileIntA("game", "missing", 70, f.c_str()), 70u);
    // Sections are listed as they are spelled, including the second "game", though a lookup uses
    // only the first.
    EXPECT_EQ(List(nullptr, f), (std::vector<std::string>{"Game", "keys", "game"}));
    // The comment and the junk line without "=" are not keys, and the second section adds nothing.
    EXPECT_EQ(List("game", f), (std::vector<std::string>{"Delay", "quoted", "empty"}));
    // A list cut short still ends in two NULs within the buffer.
    EXPECT_EQ(List(nullptr, f, 6), (std::vector<std::string>{"Game"}));
    // No file at all: the default, trailing blanks gone.
    EXPECT_EQ(Get("game", "delay", "70  ", s.Path("none.ini")), "70");
}

TEST(Profile, AWriteChangesOneEntryAndKeepsTheRestOfTheFile)
{
    Scratch s;
    s.Write("a.ini", "; my settings\n[game]\ndelay=85\n\n[keys]\nleft=H ; mine\n");
    const std::string f = s.Path("a.ini");
    struct Step { const char* section; const char* key; const char* value; const char* after; };
    // The steps build on each other, each starting from the file the last one left. They replace a
    // value, add a key before the blank line that ends its section, add a section at the end,
    // remove a key with a null value, and remove a whole section with a null key. Asking for
    // "GAME" finds "[game]" and leaves its spelling alone.
    const Step kSteps[] = {
        {"game", "delay", "90", "; my settings\n[game]\ndelay=90\n\n[keys]\nleft=H ; mine\n"},
        {"GAME", "new", "1", "; my settings\n[game]\ndelay=90\nnew=1\n\n[keys]\nleft=H ; mine\n"},
        {"sound", "on", "0", "; my settings\n[game]\ndelay=90\nnew=1\n\n[keys]\nleft=H ; mine\n\n[sound]\non=0\n"},
        {"game", "new", nullptr, "; my settings\n[game]\ndelay=90\n\n[keys]\nleft=H ; mine\n\n[sound]\non=0\n"},
        {"keys", nullptr, nullptr, "; my settings\n[game]\ndelay=90\n\n[sound]\non=0\n"},
    };
    for (const auto& st : kSteps) {
        EXPECT_TRUE(WritePrivateProfileStringA(st.section, st.key, st.value, f.c_str()));
        // The whole text is compared, so a lost comment, blank line or changed ending would show.
        EXPECT_EQ(s.Read("a.ini"), st.after) << st.section << "/" << (st.key ? st.key : "(all)");
    }
    EXPECT_FALSE(fs::exists(f + ".new"));
    // A value that would make a second line, or a name with brackets, is refused and changes nothing.
    EXPECT_FALSE(WritePrivateProfileStringA("game", "delay", "1\n[keys]", f.c_str()));
    EXPECT_FALSE(WritePrivateProfileStringA("ga]me", "delay", "1", f.c_str()));
    // The text after the last step, unchanged by the two refused writes.
    EXPECT_EQ(s.Read("a.ini"), kSteps[4].after);
    // A file in a folder that is not there is not made.
    EXPECT_FALSE(WritePrivateProfileStringA("game", "delay", "1", s.Path("no/such.ini").c_str()));
}

TEST(Profile, TheFoldersFollowTheXdgRules)
{
    Scratch s;
    const char* home = std::getenv("HOME");
    // Copied because setenv may invalidate what getenv returned; afterwards the pointer serves
    // only to tell whether the variable was set.
    const std::string savedHome = home ? home : "";
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::string savedData = data ? data : "", savedConfig = config ? config : "";
    // The home folder does not exist yet, and lies in the scratch folder so that anything created
    // under it is removed too.
    setenv("HOME", s.Path("home").c_str(), 1);

    struct Case { int csidl; const char* variable; const char* value; std::string want; };
    // A variable that is unset, empty or relative falls back to the folder under HOME, as the XDG
    // rules ask; an absolute one is used with its trailing slash removed.
    const Case kCases[] = {
        {CSIDL_APPDATA, "XDG_CONFIG_HOME", "/elsewhere/config", "/elsewhere/config"},
        {CSIDL_APPDATA, "XDG_CONFIG_HOME", "/elsewhere/config/", "/elsewhere/config"},
        {CSIDL_APPDATA, "XDG_CONFIG_HOME", nullptr, s.Path("home") + "/.config"},
        {CSIDL_APPDATA, "XDG_CONFIG_HOME", "", s.Path("home") + "/.config"},
        {CSIDL_APPDATA, "XDG_CONFIG_HOME", "relative/config", s.Path("home") + "/.config"},
        {CSIDL_LOCAL_APPDATA, "XDG_DATA_HOME", "/elsewhere/data", "/elsewhere/data"},
        {CSIDL_LOCAL_APPDATA, "XDG_DATA_HOME", nullptr, s.Path("home") + "/.local/share"},
        {CSIDL_LOCAL_APPDATA, "XDG_DATA_HOME", "", s.Path("home") + "/.local/share"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.variable) + "=" + (c.value ? c.value : "(unset)"));
        // A null value means unset, which is a different case from set but empty.
        if (c.value) setenv(c.variable, c.value, 1);
        else unsetenv(c.variable);
        // Begins as "x", so a call that reported success without writing a path would fail the
        // comparison.
        char path[MAX_PATH] = "x";
        EXPECT_EQ(SHGetFolderPathA(nullptr, c.csidl, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
        EXPECT_EQ(std::string(path), c.want);
    }
    // Asked to, the folder is made, with the ones above it, private to the user.
    unsetenv("XDG_DATA_HOME");
    char path[MAX_PATH];
    // Nothing under the scratch home exists, so this one call has to make home, .local and share.
    ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, path), S_OK);
    EXPECT_TRUE(fs::is_directory(path));
    // Exactly read, write and search for the owner, with no bits for group or others.
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_all);
    // No HOME and no variable: no folder, said plainly.
    unsetenv("HOME");
    EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, path), E_FAIL);
    // HOME is still unset here, yet the answer is E_INVALIDARG and not E_FAIL: an unknown folder
    // id is told apart from a folder that cannot be worked out.
    EXPECT_EQ(SHGetFolderPathA(nullptr, 0x0005, nullptr, 0, path), E_INVALIDARG) << "a folder we do not have";

    if (home) setenv("HOME", savedHome.c_str(), 1);
    if (data) setenv("XDG_DATA_HOME", savedData.c_str(), 1);
    // The table's last XDG_CONFIG_HOME case left a value behind, so this variable needs an
    // explicit unset when it had none. HOME and XDG_DATA_HOME are already unset by this point.
    if (config) setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
}

TEST(Files, CallsReportFailuresWithWindowsCodes)
{
    Scratch s;
    const std::string f = s.Path("scores");
    EXPECT_EQ(GetFileAttributesA(f.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(CreateFileA(f.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    // Written through '\' as the game writes paths, read back whole.
    std::string windowsPath = f;
    // Only the last separator is changed, so one path mixes both kinds.
    windowsPath[windowsPath.rfind('/')] = '\\';
    HANDLE h = CreateFileA(windowsPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    EXPECT_TRUE(WriteFile(h, "twelve bytes", 12, &done, nullptr));
    EXPECT_EQ(done, 12u);
    EXPECT_TRUE(FlushFileBuffers(h));
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_FALSE(CloseHandle(h)) << "closed once";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

    h = CreateFileA(f.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileSize(h, nullptr), 12u);
    char buffer[32] = {};
    EXPECT_TRUE(ReadFile(h, buffer, sizeof(buffer), &done, nullptr));
    // The count from ReadFile sets the length: 32 bytes were asked for and 12 came.
    EXPECT_EQ(std::string(buffer, done), "twelve bytes");
    EXPECT_FALSE(WriteFile(h, "x", 1, &done, nullptr)) << "opened for reading";
    EXPECT_TRUE(CloseHandle(h));

    // A rename onto a file only when asked to replace it; a folder is never a file.
    s.Write("other", "other");
    // Without the replace flag an existing target is refused and the source stays, so the next
    // call can still move it.
    EXPECT_FALSE(MoveFileExA(s.Path("other").c_str(), f.c_str(), 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_TRUE(MoveFileExA(s.Path("other").c_str(), f.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(s.Read("scores"), "other");
    EXPECT_TRUE(CreateDirectoryA(s.Path("folder").c_str(), nullptr));
    EXPECT_FALSE(CreateDirectoryA(s.Path("folder").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(GetFileAttributesA(s.Path("folder").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    // The folder exists, so the error is access denied rather than not found.
    EXPECT_EQ(CreateFileA(s.Path("folder").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // The replace flag does not extend to folders. The source must survive the refusal, since
    // deleting it succeeds next.
    EXPECT_FALSE(MoveFileExA(f.c_str(), s.Path("folder").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_TRUE(DeleteFileA(f.c_str()));
    EXPECT_FALSE(DeleteFileA(f.c_str()));
    // Anything but reading what is there or writing afresh is refused, not half given.
    EXPECT_EQ(CreateFileA(f.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(Profile, TheWindowChoiceIsKeptAndTheCommandLineWins)
{
    Scratch s;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::string savedConfig = config ? config : "";
    setenv("XDG_CONFIG_HOME", s.Path("config").c_str(), 1);
    // Cleared because a value from outside would keep the saved choice from being applied.
    unsetenv("PLOMEK_WINDOWED");

    plat::DisplayOptions none;
    plat::ApplySavedWindowChoice(none);
    EXPECT_FALSE(none.windowed.has_value()) << "nothing saved, nothing said";

    plat::RememberWindowed(true);  // the player's Alt+Enter
    // The config folder did not exist, so saving has to make it and the plomek folder inside it.
    EXPECT_EQ(s.Read("config/plomek/settings.ini"), "[display]\nwindow=1\n");
    struct Case { std::optional<bool> commandLine; const char* env; std::optional<bool> want; };
    // The saved choice is 1 throughout. With no command line it gives true; a command line of
    // false stays false; with the variable set, the option stays empty and the saved 1 is not
    // used.
    const Case kCases[] = {
        {std::nullopt, nullptr, true},   // the saved choice
        {false, nullptr, false},         // --fullscreen wins
        {std::nullopt, "0", std::nullopt},  // so does PLOMEK_WINDOWED, read where it always was
    };
    for (const auto& c : kCases) {
        if (c.env) setenv("PLOMEK_WINDOWED", c.env, 1);
        else unsetenv("PLOMEK_WINDOWED");
        plat::DisplayOptions d;
        // Set before the saved choice is applied, because that step must leave an option that
        // already has a value alone.
        d.windowed = c.commandLine;
        plat::ApplySavedWindowChoice(d);
        EXPECT_EQ(d.windowed, c.want);
    }
    unsetenv("PLOMEK_WINDOWED");
    plat::RememberWindowed(false);
    plat::DisplayOptions d;
    plat::ApplySavedWindowChoice(d);
    // A saved 0 is still a choice: the option must hold false, not be empty as it was when nothing
    // was saved.
    EXPECT_EQ(d.windowed, std::optional<bool>(false));
    if (config) setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
}

TEST(Profile, ThePlayersSwitchComesBackFromTheBackendAndIsKeptByTheCore)
{
    Scratch s;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::string savedConfig = config ? config : "";
    setenv("XDG_CONFIG_HOME", s.Path("config").c_str(), 1);
    // The second pass finds the first one's file and must turn its 1 into 0.
    for (const bool windowed : {true, false}) {
        headless::SetScript(headless::Script().ChooseWindowed(windowed));
        MSG m;
        // The scripted choice takes effect while messages are fetched, so the queue is drained
        // before the file is read; the messages themselves are not needed.
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
        EXPECT_EQ(s.Read("config/plomek/settings.ini"), windowed ? "[display]\nwindow=1\n" : "[display]\nwindow=0\n");
    }
    if (config) setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
}

namespace {

// What may lie at a name the layer writes: left by someone else, never followed, never waited on.
struct InTheWay {
    const char* what;
    // Makes the obstacle at the first path; the second is the file that a link points to or is
    // named after.
    void (*make)(const fs::path& at, const fs::path& other);
};
// Each obstacle would betray a plain open for writing: a FIFO waits for a reader, a link would
// overwrite the notes, and a dangling link would create "notes.none".
const InTheWay kInTheWay[] = {
    {"nothing", [](const fs::path&, const fs::path&) {}},
    {"a FIFO", [](const fs::path& at, const fs::path&) { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); }},
    {"a link to another file", [](const fs::path& at, const fs::path& other) { fs::create_symlink(other, at); }},
    {"a link to nowhere", [](const fs::path& at, const fs::path& other) {
         fs::create_symlink(other.string() + ".none", at);
     }},
};

std::vector<std::string> Names(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    // A directory iterator promises no order, so the names are sorted to be compared with a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// The fixed names a temporary file once had, and the kept file's own name.
TEST(Files, AWrittenFileNeverGoesThroughWhatLiesAtItsName)
{
    for (const auto& way : kInTheWay)
        for (const char* at : {"kept.new", "kept"}) {
            SCOPED_TRACE(std::string(way.what) + " at " + at);
            Scratch s;
            s.Write("notes", "my notes\n");
            way.make(s.Path(at), s.Path("notes"));
            // The type is taken without following a link, and is "not found" when nothing lies
            // there, so one comparison later covers each case.
            const auto before = fs::symlink_status(s.Path("kept.new")).type();

            HANDLE h = CreateFileA(s.Path("kept").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            ASSERT_NE(h, INVALID_HANDLE_VALUE);
            DWORD done = 0;
            EXPECT_TRUE(WriteFile(h, "table", 5, &done, nullptr));
            EXPECT_TRUE(CloseHandle(h));
            // Asked of the name itself: a link left in place would fail here even if its target
            // were a regular file.
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(s.Path("kept"))));
            EXPECT_EQ(s.Read("kept"), "table");

            EXPECT_TRUE(WritePrivateProfileStringA("game", "delay", "7", s.Path("settings.ini").c_str()));
            EXPECT_EQ(s.Read("settings.ini"), "[game]\ndelay=7\n");
            EXPECT_EQ(s.Read("notes"), "my notes\n");
            EXPECT_EQ(fs::symlink_status(s.Path("kept.new")).type(), before) << "left as it was";
            std::vector<std::string> expected = {"kept", "notes", "settings.ini"};
            // Something put at "kept.new" must still be there, while something put at "kept" has
            // been replaced. Inserting at the second place keeps the list sorted, as Names returns
            // it.
            if (std::string(at) == "kept.new" && std::string(way.what) != "nothing") expected.insert(expected.begin() + 1, "kept.new");
            EXPECT_EQ(Names(s.root), expected) << "no temporary file stays";
        }
}

TEST(Files, AFileToLockIsMadeOnceAndHeldByOneHandleAtATime)
{
    Scratch s;
    const std::string f = s.Path("scores.lock");
    HANDLE a = CreateFileA(f.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_ALWAYS, 0, nullptr);
    ASSERT_NE(a, INVALID_HANDLE_VALUE);
    // OPEN_ALWAYS succeeds whether or not the file was there; only the last error tells which, so
    // it is read before another call.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS)) << "made now";
    HANDLE b = CreateFileA(f.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_ALWAYS, 0, nullptr);
    ASSERT_NE(b, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    OVERLAPPED ov{};
    // The test holds both handles itself, so a lock that waited for the other to let go would
    // never return.
    const DWORD now = LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY;
    EXPECT_TRUE(LockFileEx(a, now, 0, 1, 0, &ov));
    // Both handles belong to one process, so the lock must be held by the handle. POSIX record
    // locks taken with fcntl belong to the process and would not conflict here.
    EXPECT_FALSE(LockFileEx(b, now, 0, 1, 0, &ov));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
    EXPECT_TRUE(UnlockFileEx(a, 0, 1, 0, &ov));
    EXPECT_TRUE(LockFileEx(b, now, 0, 1, 0, &ov));
    // The handle still holds its lock; that the first handle can lock again next shows that
    // closing released it.
    EXPECT_TRUE(CloseHandle(b));  // closing lets go
    EXPECT_TRUE(LockFileEx(a, now, 0, 1, 0, &ov));
    EXPECT_TRUE(CloseHandle(a));

    // Never through a link or into a FIFO; a new file is new or nothing.
    s.Write("notes", "my notes\n");
    fs::create_symlink(s.Path("notes"), s.Path("linked.lock"));
    ASSERT_EQ(mkfifo(s.Path("fifo.lock").c_str(), 0600), 0);
    for (const char* name : {"linked.lock", "fifo.lock"}) {
        EXPECT_EQ(CreateFileA(s.Path(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr),
                  INVALID_HANDLE_VALUE) << name;
        // With CREATE_NEW the link or FIFO itself counts as an existing file, whatever it leads
        // to.
        EXPECT_EQ(CreateFileA(s.Path(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr),
                  INVALID_HANDLE_VALUE) << name;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS)) << name;
    }
    EXPECT_EQ(s.Read("notes"), "my notes\n");
}

// A settings file is rewritten only when it was read whole: anything else keeps every byte.
TEST(Profile, AFileThatWasNotReadWholeIsLeftAsItIs)
{
    // Declared before the table because one of its functions holds a reference to it.
    const std::string big(70 * 1024, 'x');
    const struct {
        const char* what;
        std::function<void(const Scratch&)> make;
        DWORD error;  // ERROR_SUCCESS: written
        const char* after;  // what the file then holds, when it is one
    } kFiles[] = {
        {"comments and lines of the player's own",
         [](const Scratch& s) { s.Write("settings.ini", "; mine\n[game]\nfoo bar\ndelay=3\n\n[other]\nx=1\n"); },
         ERROR_SUCCESS, "; mine\n[game]\nfoo bar\ndelay=9\n\n[other]\nx=1\n"},
        {"larger than is read", [&](const Scratch& s) { s.Write("settings.ini", "[game]\ndelay=3\n" + big + "\n"); },
         ERROR_FILE_TOO_LARGE, nullptr},
        {"one line of a megabyte", [](const Scratch& s) { s.Write("settings.ini", std::string(1 << 20, ';')); },
         ERROR_FILE_TOO_LARGE, nullptr},
        {"read-only", [](const Scratch& s) {
             s.Write("settings.ini", "[game]\ndelay=3\n");
             fs::permissions(s.Path("settings.ini"), fs::perms::owner_read | fs::perms::group_read);
         }, ERROR_ACCESS_DENIED, nullptr},
        {"unreadable", [](const Scratch& s) {
             s.Write("settings.ini", "[game]\ndelay=3\n");
             fs::permissions(s.Path("settings.ini"), fs::perms::none);
         }, ERROR_ACCESS_DENIED, nullptr},
        {"a FIFO", [](const Scratch& s) { ASSERT_EQ(mkfifo(s.Path("settings.ini").c_str(), 0600), 0); },
         ERROR_ACCESS_DENIED, nullptr},
        {"a folder", [](const Scratch& s) { fs::create_directories(s.Path("settings.ini")); }, ERROR_ACCESS_DENIED,
         nullptr},
        {"a link to the player's own file: the link is replaced, the file left", [](const Scratch& s) {
             // The link is the one odd entry where the write succeeds: a new regular file takes
             // the link's place, and mine.ini must keep delay=3.
             s.Write("mine.ini", "[game]\ndelay=3\n");
             fs::create_symlink(s.Path("mine.ini"), s.Path("settings.ini"));
         }, ERROR_SUCCESS, "[game]\ndelay=9\n"},
    };
    for (const auto& c : kFiles) {
        SCOPED_TRACE(c.what);
        Scratch s;
        c.make(s);
        // Taken without following a link, so a link counts as a link and not as the file behind
        // it.
        const auto type = fs::symlink_status(s.Path("settings.ini")).type();
        std::string before;
        if (type == fs::file_type::regular) {
            fs::permissions(s.Path("settings.ini"), fs::perms::owner_read, fs::perm_options::add);
            before = s.Read("settings.ini");
        }
        const BOOL written = WritePrivateProfileStringA("game", "delay", "9", s.Path("settings.ini").c_str());
        EXPECT_EQ(written, c.error == ERROR_SUCCESS ? TRUE : FALSE);
        if (!written) {
            EXPECT_EQ(GetLastError(), c.error);
        }
        if (c.after) {
            EXPECT_EQ(s.Read("settings.ini"), c.after);
        } else {
            // Where the write is refused, a FIFO must still be a FIFO and a folder a folder.
            EXPECT_EQ(fs::symlink_status(s.Path("settings.ini")).type(), type);
            // Only a regular file is read back; opening a FIFO with no writer would wait.
            if (type == fs::file_type::regular) {
                EXPECT_EQ(s.Read("settings.ini"), before) << "every byte kept";
            }
        }
        // Only the link case makes this file, and a write that went through the link would have
        // turned its 3 into 9.
        if (fs::exists(s.Path("mine.ini"))) {
            EXPECT_EQ(s.Read("mine.ini"), "[game]\ndelay=3\n");
        }
        fs::permissions(s.root, fs::perms::owner_all, fs::perm_options::add);
    }
}

TEST(Profile, AWindowChoiceThatCannotBeKeptIsSaidInOneLine)
{
    Scratch s;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::string savedConfig = config ? config : "";
    setenv("XDG_CONFIG_HOME", s.Path("config").c_str(), 1);
    // Makes the parent folders too, so the occupied file name is the only obstacle to saving.
    fs::create_directories(s.Path("config/plomek/settings.ini"));  // a folder in its place
    plat::RememberWindowed(true);
    // The test sees the failure through the debug record alone. Stopping here unless there is
    // exactly one line also keeps the index below in range.
    ASSERT_EQ(plat::DebugLines().size(), 1u);
    EXPECT_NE(plat::DebugLines()[0].find("cannot be written; not kept: window=1 in [display]"), std::string::npos)
        << plat::DebugLines()[0];
    // The failed save must not have removed or replaced the folder.
    EXPECT_TRUE(fs::is_directory(s.Path("config/plomek/settings.ini")));
    if (config) setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
}
