// The file calls the game keeps its scores and settings with: Win32 handles over descriptors,
// Windows' error codes from errno, and the per-user folders placed where the XDG base directory
// rules put them. Paths may use '\' as the game writes them for Windows. Also the folder listings
// and the process handles the game closes with the same CloseHandle.
#include <windows.h>
#include <shlobj.h>

#include "core/backend.h"
#include "core/win32/files.h"
#include "core/testing/testing.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace plat {
namespace {

// Handles are descriptors moved past the values Windows gives special meanings to.
constexpr intptr_t kHandleBase = 0x10000;

// A file CreateFileA handed out and that is not closed yet. One made with CREATE_ALWAYS is written
// under a name of its own and takes the name asked for only when it is closed, so nothing that was
// in the way (a link, a FIFO, another run's file) is ever opened.
struct OpenFile {
    int         fd = -1;
    std::string temporary;  // empty unless it is to be renamed at close
    std::string path;
};

std::vector<OpenFile> g_handles;
DWORD g_lastError = ERROR_SUCCESS;

// A folder's listing, taken whole when FindFirstFileA is called, so that removing what it lists
// while going through it skips nothing. Searches and processes have handles of their own ranges.
struct Search {
    std::vector<WIN32_FIND_DATAA> entries;
    size_t next = 0;
    bool open = false;
};
constexpr intptr_t kSearchBase = 0x20000000;
constexpr intptr_t kProcessBase = 0x30000000;
constexpr intptr_t kSlots = 0x01000000;
std::vector<Search> g_searches;
std::vector<bool> g_processes;  // the slots OpenProcess handed out and CloseHandle has not closed

// A slot of `table` by its handle, or -1 when the handle is not one of its open ones.
template <typename Table, typename IsOpen>
intptr_t SlotOf(HANDLE h, intptr_t base, const Table& table, IsOpen isOpen)
{
    const intptr_t v = reinterpret_cast<intptr_t>(h) - base;
    if (v < 0 || v >= kSlots || static_cast<size_t>(v) >= table.size() || !isOpen(table[static_cast<size_t>(v)]))
        return -1;
    return v;
}

template <typename Table, typename IsOpen>
size_t FreeSlot(Table& table, IsOpen isOpen)
{
    for (size_t i = 0; i < table.size(); ++i)
        if (!isOpen(table[i])) return i;
    table.emplace_back();
    return table.size() - 1;
}

const auto kSearchOpen = [](const Search& s) { return s.open; };
const auto kProcessOpen = [](bool open) { return open; };

// A name against a pattern of '*' (any run of characters) and '?' (one), letters matched in either
// case, as Windows matches them; "*.*" is every name, a dot or not.
bool Matches(const char* name, const char* pattern)
{
    if (std::strcmp(pattern, "*.*") == 0) pattern = "*";
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' ||
                   (*pattern && std::tolower(static_cast<unsigned char>(*pattern)) ==
                                    std::tolower(static_cast<unsigned char>(*name)))) {
            ++pattern;
            ++name;
        } else if (star) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == '\0';
}

FILETIME ToFileTime(const timespec& t)
{
    // 100 ns steps since 1601, as Windows counts.
    const uint64_t steps = (static_cast<uint64_t>(t.tv_sec) + 11644473600ull) * 10000000ull +
                           static_cast<uint64_t>(t.tv_nsec) / 100;
    return {static_cast<DWORD>(steps), static_cast<DWORD>(steps >> 32)};
}

// An entry as it is, never through a link: a link is a reparse point, anything that is neither a
// file nor a folder (a FIFO, a socket, a device) a device.
WIN32_FIND_DATAA DescribeEntry(const char* name, const struct stat& st)
{
    WIN32_FIND_DATAA d{};
    if (S_ISLNK(st.st_mode)) {
        d.dwFileAttributes = FILE_ATTRIBUTE_REPARSE_POINT;
        d.dwReserved0 = static_cast<DWORD>(IO_REPARSE_TAG_SYMLINK);
    } else if (S_ISDIR(st.st_mode)) {
        d.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
    } else if (S_ISREG(st.st_mode)) {
        d.dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
        d.nFileSizeHigh = static_cast<DWORD>(static_cast<uint64_t>(st.st_size) >> 32);
        d.nFileSizeLow = static_cast<DWORD>(st.st_size);
    } else {
        d.dwFileAttributes = FILE_ATTRIBUTE_DEVICE;
    }
    d.ftLastWriteTime = ToFileTime(st.st_mtim);
    d.ftLastAccessTime = ToFileTime(st.st_atim);
    d.ftCreationTime = d.ftLastWriteTime;
    std::memcpy(d.cFileName, name, std::strlen(name) + 1);
    return d;
}

HANDLE ToHandle(int fd) { return reinterpret_cast<HANDLE>(kHandleBase + fd); }

OpenFile* FindOpen(HANDLE h)
{
    const intptr_t v = reinterpret_cast<intptr_t>(h) - kHandleBase;
    if (v < 0 || v > 0x7FFFFFFF) return nullptr;
    const int fd = static_cast<int>(v);
    const auto it = std::find_if(g_handles.begin(), g_handles.end(), [fd](const OpenFile& f) { return f.fd == fd; });
    return it == g_handles.end() ? nullptr : &*it;
}

int ToFd(HANDLE h)
{
    const OpenFile* f = FindOpen(h);
    return f ? f->fd : -1;
}

// A descriptor opened without blocking (a FIFO's open would wait for a writer) is kept only when it
// is a regular file, and then made blocking again for plain reads and writes.
bool KeepIfRegular(int fd)
{
    struct stat st{};
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0)
        return true;
    ::close(fd);
    return false;
}

DWORD ErrorFromErrno(int e)
{
    switch (e) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES: case EPERM: case EROFS: case EISDIR: case ENOTEMPTY: return ERROR_ACCESS_DENIED;
    case ENOSPC: case EDQUOT: return ERROR_DISK_FULL;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EINVAL: case ENAMETOOLONG: return ERROR_INVALID_PARAMETER;
    default: return ERROR_WRITE_FAULT;
    }
}

template <typename T>
T Fail(DWORD error, T result)
{
    g_lastError = error;
    return result;
}

template <typename T>
T FailErrno(T result)
{
    return Fail(ErrorFromErrno(errno), result);
}

void SyncFolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

int CreateTemporaryBeside(const std::string& path, std::string& name)
{
    static unsigned s_count = 0;
    for (int attempt = 0; attempt < 16; ++attempt) {
        timespec ts{};
        ::clock_gettime(CLOCK_MONOTONIC, &ts);
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, ".%ld-%u-%lx.tmp", static_cast<long>(::getpid()), ++s_count,
                      static_cast<unsigned long>(ts.tv_nsec));
        name = path + suffix;
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0644);
        if (fd >= 0) return fd;
        if (errno != EEXIST) break;
    }
    const int saved = errno;
    name.clear();
    errno = saved;
    return -1;
}

std::string NativePath(const char* path)
{
    std::string p = path ? path : "";
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
}

// Private, as the XDG rules ask.
bool MakeFolders(const std::string& path)
{
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/') continue;
        const std::string part = path.substr(0, i);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string UserFolder(int csidl)
{
    // An XDG variable counts only when it holds an absolute path; empty or relative, the default.
    auto absolute = [](const char* name) -> std::string {
        const char* v = std::getenv(name);
        return v && v[0] == '/' ? v : "";
    };
    const bool config = (csidl & 0xFF) == CSIDL_APPDATA;
    if ((csidl & 0xFF) != CSIDL_APPDATA && (csidl & 0xFF) != CSIDL_LOCAL_APPDATA) return {};
    std::string folder = absolute(config ? "XDG_CONFIG_HOME" : "XDG_DATA_HOME");
    if (folder.empty()) {
        const std::string home = absolute("HOME");
        if (home.empty()) return {};
        folder = home + (config ? "/.config" : "/.local/share");
    }
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

void ResetFileState()
{
    for (const OpenFile& f : g_handles) {
        ::close(f.fd);
        if (!f.temporary.empty()) ::unlink(f.temporary.c_str());
    }
    g_handles.clear();
    g_searches.clear();
    g_processes.clear();
    g_lastError = ERROR_SUCCESS;
}

}  // namespace plat

using namespace plat;

DWORD WINAPI GetLastError(void)
{
    return g_lastError;
}

void WINAPI SetLastError(DWORD dwErrCode)
{
    g_lastError = dwErrCode;
}

void WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime)
{
    InjectedFault("GetLocalTime");
    if (!lpSystemTime) return;
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    const time_t seconds = ts.tv_sec;
    tm t{};
    ::localtime_r(&seconds, &t);
    lpSystemTime->wYear = static_cast<WORD>(t.tm_year + 1900);
    lpSystemTime->wMonth = static_cast<WORD>(t.tm_mon + 1);
    lpSystemTime->wDayOfWeek = static_cast<WORD>(t.tm_wday);
    lpSystemTime->wDay = static_cast<WORD>(t.tm_mday);
    lpSystemTime->wHour = static_cast<WORD>(t.tm_hour);
    lpSystemTime->wMinute = static_cast<WORD>(t.tm_min);
    lpSystemTime->wSecond = static_cast<WORD>(std::min(t.tm_sec, 59));
    lpSystemTime->wMilliseconds = static_cast<WORD>(ts.tv_nsec / 1000000);
}

HRESULT WINAPI SHGetFolderPathA(HWND, int csidl, HANDLE, DWORD, LPSTR pszPath)
{
    if (auto f = InjectedFault("SHGetFolderPathA")) return static_cast<HRESULT>(*f);
    if (!pszPath) return E_INVALIDARG;
    pszPath[0] = '\0';
    const std::string folder = UserFolder(csidl);
    if (folder.empty()) return (csidl & 0xFF) == CSIDL_APPDATA || (csidl & 0xFF) == CSIDL_LOCAL_APPDATA ? E_FAIL
                                                                                                       : E_INVALIDARG;
    if (folder.size() >= MAX_PATH) return E_FAIL;
    if ((csidl & CSIDL_FLAG_CREATE) && !MakeFolders(folder)) return E_FAIL;
    std::memcpy(pszPath, folder.c_str(), folder.size() + 1);
    return S_OK;
}

HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD, LPSECURITY_ATTRIBUTES,
                          DWORD dwCreationDisposition, DWORD, HANDLE)
{
    if (auto f = InjectedFault("CreateFileA", lpFileName ? lpFileName : "")) {
        g_lastError = ERROR_ACCESS_DENIED;
        return reinterpret_cast<HANDLE>(static_cast<intptr_t>(*f));
    }
    if (!lpFileName) return Fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    const std::string path = NativePath(lpFileName);
    const bool reading = dwDesiredAccess == static_cast<DWORD>(GENERIC_READ);
    const bool writing = dwDesiredAccess == static_cast<DWORD>(GENERIC_WRITE);
    const bool both = dwDesiredAccess == static_cast<DWORD>(GENERIC_READ | GENERIC_WRITE);
    constexpr int kCommon = O_CLOEXEC | O_NOCTTY;
    // What the game asks for: read what is there, write a new file, or hold a file to lock. Anything
    // else is refused. Only a read follows a link; nothing opened may block (a FIFO) or be a device.
    OpenFile file;
    DWORD error = ERROR_SUCCESS;
    if (reading && dwCreationDisposition == OPEN_EXISTING) {
        file.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | kCommon);
        if (file.fd < 0) return FailErrno(INVALID_HANDLE_VALUE);
        // A folder in a file's place is refused as Windows refuses it.
        if (!KeepIfRegular(file.fd)) return Fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
    } else if (writing && dwCreationDisposition == CREATE_NEW) {
        file.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | kCommon, 0644);
        if (file.fd < 0) return errno == EEXIST ? Fail(ERROR_FILE_EXISTS, INVALID_HANDLE_VALUE)
                                                : FailErrno(INVALID_HANDLE_VALUE);
    } else if (writing && dwCreationDisposition == CREATE_ALWAYS) {
        struct stat st{};
        if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return Fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
        file.fd = CreateTemporaryBeside(path, file.temporary);
        if (file.fd < 0) return FailErrno(INVALID_HANDLE_VALUE);
        file.path = path;
    } else if (both && dwCreationDisposition == OPEN_ALWAYS) {
        file.fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | kCommon, 0644);
        if (file.fd < 0 && errno == EEXIST) {
            error = ERROR_ALREADY_EXISTS;
            file.fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | kCommon);
            if (file.fd >= 0 && !KeepIfRegular(file.fd)) return Fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
        }
        if (file.fd < 0) return errno == ELOOP ? Fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE)
                                               : FailErrno(INVALID_HANDLE_VALUE);
    } else {
        return Fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    }
    const int fd = file.fd;
    g_handles.push_back(std::move(file));
    g_lastError = error;
    return ToHandle(fd);
}

BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                     LPOVERLAPPED)
{
    if (lpNumberOfBytesRead) *lpNumberOfBytesRead = 0;
    if (auto f = InjectedFault("ReadFile")) return Fail(ERROR_READ_FAULT, static_cast<BOOL>(*f));
    const int fd = ToFd(hFile);
    if (fd < 0 || (!lpBuffer && nNumberOfBytesToRead > 0)) return Fail(ERROR_INVALID_HANDLE, FALSE);
    auto* out = static_cast<unsigned char*>(lpBuffer);
    DWORD done = 0;
    while (done < nNumberOfBytesToRead) {
        const ssize_t n = ::read(fd, out + done, std::min<size_t>(nNumberOfBytesToRead - done, size_t{1} << 30));
        if (n < 0) {
            if (errno == EINTR) continue;
            return Fail(ERROR_READ_FAULT, FALSE);
        }
        if (n == 0) break;
        done += static_cast<DWORD>(n);
    }
    if (lpNumberOfBytesRead) *lpNumberOfBytesRead = done;
    return TRUE;
}

BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
                      LPOVERLAPPED)
{
    if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = 0;
    // A fault stands for a disk that fills up: nothing of this call is written.
    if (auto f = InjectedFault("WriteFile")) return Fail(ERROR_DISK_FULL, static_cast<BOOL>(*f));
    const int fd = ToFd(hFile);
    if (fd < 0 || (!lpBuffer && nNumberOfBytesToWrite > 0)) return Fail(ERROR_INVALID_HANDLE, FALSE);
    const auto* in = static_cast<const unsigned char*>(lpBuffer);
    DWORD done = 0;
    while (done < nNumberOfBytesToWrite) {
        const ssize_t n = ::write(fd, in + done, std::min<size_t>(nNumberOfBytesToWrite - done, size_t{1} << 30));
        if (n < 0) {
            if (errno == EINTR) continue;
            if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = done;
            return FailErrno(FALSE);
        }
        done += static_cast<DWORD>(n);
    }
    if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = done;
    return TRUE;
}

BOOL WINAPI FlushFileBuffers(HANDLE hFile)
{
    if (auto f = InjectedFault("FlushFileBuffers")) return Fail(ERROR_WRITE_FAULT, static_cast<BOOL>(*f));
    const int fd = ToFd(hFile);
    if (fd < 0) return Fail(ERROR_INVALID_HANDLE, FALSE);
    return ::fsync(fd) == 0 ? TRUE : FailErrno(FALSE);
}

DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh)
{
    if (lpFileSizeHigh) *lpFileSizeHigh = 0;
    const int fd = ToFd(hFile);
    struct stat st{};
    if (fd < 0 || ::fstat(fd, &st) != 0) return Fail(ERROR_INVALID_HANDLE, INVALID_FILE_SIZE);
    const auto size = static_cast<uint64_t>(st.st_size);
    if (lpFileSizeHigh) *lpFileSizeHigh = static_cast<DWORD>(size >> 32);
    else if (size >> 32) return Fail(ERROR_INVALID_PARAMETER, INVALID_FILE_SIZE);
    g_lastError = ERROR_SUCCESS;
    return static_cast<DWORD>(size);
}

BOOL WINAPI CloseHandle(HANDLE hObject)
{
    if (auto f = InjectedFault("CloseHandle")) return static_cast<BOOL>(*f);
    const intptr_t process = SlotOf(hObject, kProcessBase, g_processes, kProcessOpen);
    if (process >= 0) {
        g_processes[static_cast<size_t>(process)] = false;
        return TRUE;
    }
    OpenFile* open = FindOpen(hObject);
    if (!open) return Fail(ERROR_INVALID_HANDLE, FALSE);
    const OpenFile file = std::move(*open);
    g_handles.erase(g_handles.begin() + (open - g_handles.data()));
    if (file.temporary.empty()) return ::close(file.fd) == 0 ? TRUE : FailErrno(FALSE);
    // Whole on the disk before it takes the name; a link or FIFO at that name is replaced, not followed.
    bool ok = ::fsync(file.fd) == 0;
    ok = ::close(file.fd) == 0 && ok;
    if (ok) ok = ::rename(file.temporary.c_str(), file.path.c_str()) == 0;
    if (!ok) {
        const int saved = errno;
        ::unlink(file.temporary.c_str());
        errno = saved;
        return FailErrno(FALSE);
    }
    backend::FilesChanged();
    return TRUE;
}

BOOL WINAPI LockFileEx(HANDLE hFile, DWORD dwFlags, DWORD, DWORD, DWORD, LPOVERLAPPED lpOverlapped)
{
    if (auto f = InjectedFault("LockFileEx")) return Fail(ERROR_LOCK_VIOLATION, static_cast<BOOL>(*f));
    const int fd = ToFd(hFile);
    if (fd < 0 || !lpOverlapped) return Fail(ERROR_INVALID_HANDLE, FALSE);
    // The whole file, whatever range is asked: the game locks a file of its own that holds nothing.
    const int how = (dwFlags & LOCKFILE_EXCLUSIVE_LOCK ? LOCK_EX : LOCK_SH) |
                    (dwFlags & LOCKFILE_FAIL_IMMEDIATELY ? LOCK_NB : 0);
    int result;
    while ((result = ::flock(fd, how)) != 0 && errno == EINTR) {
    }
    if (result == 0) return TRUE;
    return errno == EWOULDBLOCK ? Fail(ERROR_LOCK_VIOLATION, FALSE) : FailErrno(FALSE);
}

BOOL WINAPI UnlockFileEx(HANDLE hFile, DWORD, DWORD, DWORD, LPOVERLAPPED lpOverlapped)
{
    const int fd = ToFd(hFile);
    if (fd < 0 || !lpOverlapped) return Fail(ERROR_INVALID_HANDLE, FALSE);
    return ::flock(fd, LOCK_UN) == 0 ? TRUE : FailErrno(FALSE);
}

BOOL WINAPI MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags)
{
    if (auto f = InjectedFault("MoveFileExA", lpNewFileName ? lpNewFileName : "")) {
        return Fail(ERROR_ACCESS_DENIED, static_cast<BOOL>(*f));
    }
    if (!lpExistingFileName || !lpNewFileName) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    const std::string from = NativePath(lpExistingFileName), to = NativePath(lpNewFileName);
    struct stat st{};
    if (!(dwFlags & MOVEFILE_REPLACE_EXISTING) && ::lstat(to.c_str(), &st) == 0) {
        return Fail(ERROR_ALREADY_EXISTS, FALSE);
    }
    if (::rename(from.c_str(), to.c_str()) != 0) return FailErrno(FALSE);
    if (dwFlags & MOVEFILE_WRITE_THROUGH) SyncFolderOf(to);
    backend::FilesChanged();
    return TRUE;
}

BOOL WINAPI DeleteFileA(LPCSTR lpFileName)
{
    if (auto f = InjectedFault("DeleteFileA", lpFileName ? lpFileName : "")) return static_cast<BOOL>(*f);
    if (!lpFileName) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    if (::unlink(NativePath(lpFileName).c_str()) != 0) return FailErrno(FALSE);
    backend::FilesChanged();
    return TRUE;
}

BOOL WINAPI CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES)
{
    if (auto f = InjectedFault("CreateDirectoryA", lpPathName ? lpPathName : "")) {
        return Fail(ERROR_ACCESS_DENIED, static_cast<BOOL>(*f));
    }
    if (!lpPathName) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    if (::mkdir(NativePath(lpPathName).c_str(), 0700) != 0) return FailErrno(FALSE);
    return TRUE;
}

DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName)
{
    if (auto f = InjectedFault("GetFileAttributesA", lpFileName ? lpFileName : "")) return static_cast<DWORD>(*f);
    struct stat st{};
    if (!lpFileName || ::stat(NativePath(lpFileName).c_str(), &st) != 0) return FailErrno(INVALID_FILE_ATTRIBUTES);
    return S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}

HANDLE WINAPI FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData)
{
    if (auto f = InjectedFault("FindFirstFileA", lpFileName ? lpFileName : "")) {
        return Fail(ERROR_ACCESS_DENIED, reinterpret_cast<HANDLE>(static_cast<intptr_t>(*f)));
    }
    if (!lpFileName || !lpFindFileData) return Fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    // The pattern is the last part; the folder before it is taken as it is named.
    const std::string path = NativePath(lpFileName);
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string pattern = slash == std::string::npos ? path : path.substr(slash + 1);
    if (pattern.empty()) return Fail(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return Fail(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno),
                          INVALID_HANDLE_VALUE);
    Search search;
    search.open = true;
    const int dirFd = ::dirfd(dir);
    while (const dirent* e = ::readdir(dir)) {
        // Not the folder itself nor its parent: what a folder holds.
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        if (std::strlen(e->d_name) >= MAX_PATH || !Matches(e->d_name, pattern.c_str())) continue;
        struct stat st{};
        if (::fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone since
        search.entries.push_back(DescribeEntry(e->d_name, st));
    }
    ::closedir(dir);
    if (search.entries.empty()) return Fail(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
    *lpFindFileData = search.entries[0];
    search.next = 1;
    const size_t slot = FreeSlot(g_searches, kSearchOpen);
    g_searches[slot] = std::move(search);
    g_lastError = ERROR_SUCCESS;
    return reinterpret_cast<HANDLE>(kSearchBase + static_cast<intptr_t>(slot));
}

BOOL WINAPI FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData)
{
    const intptr_t slot = SlotOf(hFindFile, kSearchBase, g_searches, kSearchOpen);
    if (slot < 0 || !lpFindFileData) return Fail(ERROR_INVALID_HANDLE, FALSE);
    Search& search = g_searches[static_cast<size_t>(slot)];
    if (search.next >= search.entries.size()) return Fail(ERROR_NO_MORE_FILES, FALSE);
    *lpFindFileData = search.entries[search.next++];
    return TRUE;
}

BOOL WINAPI FindClose(HANDLE hFindFile)
{
    const intptr_t slot = SlotOf(hFindFile, kSearchBase, g_searches, kSearchOpen);
    if (slot < 0) return Fail(ERROR_INVALID_HANDLE, FALSE);
    g_searches[static_cast<size_t>(slot)] = Search{};
    return TRUE;
}

// Only to learn whether a process is there: a handle for one of this user's that runs (or has
// not been reaped yet); ERROR_INVALID_PARAMETER where there is none by that id, and
// ERROR_ACCESS_DENIED for another user's, as Windows refuses those.
HANDLE WINAPI OpenProcess(DWORD, BOOL, DWORD dwProcessId)
{
    if (auto f = InjectedFault("OpenProcess")) {
        return Fail(ERROR_ACCESS_DENIED, reinterpret_cast<HANDLE>(static_cast<intptr_t>(*f)));
    }
    const auto pid = static_cast<pid_t>(dwProcessId);
    // 0 and the ids that name groups of processes to kill() are not a process.
    if (pid <= 0 || static_cast<DWORD>(pid) != dwProcessId) return Fail(ERROR_INVALID_PARAMETER, HANDLE{});
    if (::kill(pid, 0) != 0) return Fail(errno == ESRCH ? ERROR_INVALID_PARAMETER : ERROR_ACCESS_DENIED, HANDLE{});
    const size_t slot = FreeSlot(g_processes, kProcessOpen);
    g_processes[slot] = true;
    g_lastError = ERROR_SUCCESS;
    return reinterpret_cast<HANDLE>(kProcessBase + static_cast<intptr_t>(slot));
}
