// The kernel calls the game makes: the clock, its own module, its resources (the table of
// core/resources.h), plain read-only files and the debugger's output.
#include <windows.h>

#include "core/backend.h"
#include "core/codecs/codepage.h"
#include "core/win32/kernel.h"
#include "core/win32/resources.h"
#include "core/testing/testing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace plat {
namespace {

HINSTANCE__ g_module{};
std::vector<int> g_files;  // descriptors handed out by _lopen and not yet closed

bool IsOurFile(HFILE h)
{
    return h >= 0 && std::find(g_files.begin(), g_files.end(), h) != g_files.end();
}

// Resource names are strings or numbers; a number is named "#101" as in a resource script.
std::string ResourceSubject(LPCSTR name)
{
    if (!name) return {};
    if (IS_INTRESOURCE(name)) {
        std::string subject = "#";
        subject += std::to_string(reinterpret_cast<ULONG_PTR>(name));
        return subject;
    }
    return name;
}

}  // namespace

void ResetKernelState()
{
    for (int fd : g_files) ::close(fd);
    g_files.clear();
}

int OpenRegularFile(const char* path)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return -1;
    struct stat st{};
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 ||
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::string AnsiToUtf8(std::string_view ansi)
{
    return backend::TextToUtf8(ansi);
}

}  // namespace plat

using namespace plat;

DWORD WINAPI GetTickCount(void)
{
    if (auto f = InjectedFault("GetTickCount")) return static_cast<DWORD>(*f);
    return backend::Ticks();
}

HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName)
{
    if (auto f = InjectedFault("GetModuleHandleA", lpModuleName ? lpModuleName : "")) {
        return reinterpret_cast<HMODULE>(static_cast<uintptr_t>(*f));
    }
    // Only the program itself is loaded.
    return lpModuleName ? nullptr : &g_module;
}

// A resource handle, found or loaded, is the address of its entry in the program's table.
HRSRC WINAPI FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType)
{
    if (auto f = InjectedFault("FindResourceA", ResourceSubject(lpName))) {
        return reinterpret_cast<HRSRC>(static_cast<uintptr_t>(*f));
    }
    // Only the program itself is loaded, and its types are numbers.
    if ((hModule && hModule != &g_module) || !lpName || !IS_INTRESOURCE(lpType)) return nullptr;
    const int type = static_cast<int>(reinterpret_cast<ULONG_PTR>(lpType));
    const Resource* r = IS_INTRESOURCE(lpName)
                            ? FindResourceEntry(static_cast<int>(reinterpret_cast<ULONG_PTR>(lpName)), {}, type)
                            : FindResourceEntry(0, lpName, type);
    return reinterpret_cast<HRSRC>(const_cast<Resource*>(r));
}

HGLOBAL WINAPI LoadResource(HMODULE, HRSRC hResInfo)
{
    if (auto f = InjectedFault("LoadResource")) return reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(*f));
    return IsResourceEntry(hResInfo) ? static_cast<HGLOBAL>(hResInfo) : nullptr;
}

LPVOID WINAPI LockResource(HGLOBAL hResData)
{
    if (auto f = InjectedFault("LockResource")) return reinterpret_cast<LPVOID>(static_cast<uintptr_t>(*f));
    if (!IsResourceEntry(hResData)) return nullptr;
    // Read-only, as a Windows program's resources are.
    return const_cast<uint8_t*>(static_cast<const Resource*>(hResData)->bytes.data());
}

DWORD WINAPI SizeofResource(HMODULE, HRSRC hResInfo)
{
    if (auto f = InjectedFault("SizeofResource")) return static_cast<DWORD>(*f);
    if (!IsResourceEntry(hResInfo)) return 0;
    return static_cast<DWORD>(reinterpret_cast<const Resource*>(hResInfo)->bytes.size());
}

HFILE WINAPI _lopen(LPCSTR lpPathName, int iReadWrite)
{
    if (auto f = InjectedFault("_lopen", lpPathName ? lpPathName : "")) return static_cast<HFILE>(*f);
    // Reading is all the program does; any other access is refused rather than half given.
    if (!lpPathName || iReadWrite != OF_READ) return HFILE_ERROR;
    const int fd = OpenRegularFile(lpPathName);
    if (fd < 0) return HFILE_ERROR;
    g_files.push_back(fd);
    return fd;
}

UINT WINAPI _lread(HFILE hFile, LPVOID lpBuffer, UINT uBytes)
{
    if (auto f = InjectedFault("_lread")) return static_cast<UINT>(*f);
    const UINT error = static_cast<UINT>(HFILE_ERROR);
    if (!IsOurFile(hFile) || (!lpBuffer && uBytes > 0)) return error;
    // Reads until the count is met or the file ends, so a short result means the end of the file.
    auto* out = static_cast<unsigned char*>(lpBuffer);
    UINT done = 0;
    while (done < uBytes) {
        const ssize_t n = ::read(hFile, out + done, std::min<size_t>(uBytes - done, size_t{1} << 30));
        if (n < 0) {
            if (errno == EINTR) continue;
            return error;
        }
        if (n == 0) break;
        done += static_cast<UINT>(n);
    }
    return done;
}

HFILE WINAPI _lclose(HFILE hFile)
{
    if (auto f = InjectedFault("_lclose")) return static_cast<HFILE>(*f);
    auto it = std::find(g_files.begin(), g_files.end(), hFile);
    if (hFile < 0 || it == g_files.end()) return HFILE_ERROR;
    g_files.erase(it);
    return ::close(hFile) == 0 ? 0 : HFILE_ERROR;
}

void WINAPI OutputDebugStringA(LPCSTR lpOutputString)
{
    InjectedFault("OutputDebugStringA");
    if (!lpOutputString) return;
    std::fputs(lpOutputString, stderr);
    NoteDebugLine(lpOutputString);
}

int WINAPI lstrlenA(LPCSTR lpString)
{
    if (auto f = InjectedFault("lstrlenA")) return static_cast<int>(*f);
    if (!lpString) return 0;
    const size_t n = std::strlen(lpString);
    return n > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(n);
}

// Only the ANSI code page, 932; any other gives 0, as does a buffer too small for the whole text
// (nothing is written then). Bytes that are not Shift-JIS become U+FFFD.
int WINAPI MultiByteToWideChar(UINT CodePage, DWORD, LPCSTR lpMultiByteStr, int cbMultiByte, LPWSTR lpWideCharStr,
                               int cchWideChar)
{
    if (auto f = InjectedFault("MultiByteToWideChar")) return static_cast<int>(*f);
    if ((CodePage != CP_ACP && CodePage != 932) || !lpMultiByteStr || cbMultiByte == 0 || cbMultiByte < -1 ||
        cchWideChar < 0 || (cchWideChar > 0 && !lpWideCharStr))
        return 0;
    // -1: up to the terminating zero, which the result holds too.
    const bool terminated = cbMultiByte == -1;
    const size_t length = terminated ? std::strlen(lpMultiByteStr) : static_cast<size_t>(cbMultiByte);
    std::wstring wide = Utf8ToUtf16(AnsiToUtf8(std::string_view(lpMultiByteStr, length)));
    if (terminated) wide += L'\0';
    if (wide.size() > 0x7FFFFFFF) return 0;
    const int needed = static_cast<int>(wide.size());
    if (cchWideChar == 0) return needed;
    if (needed > cchWideChar) return 0;
    std::copy(wide.begin(), wide.end(), lpWideCharStr);
    return needed;
}

void WINAPI Sleep(DWORD dwMilliseconds)
{
    InjectedFault("Sleep");
    backend::Sleep(dwMilliseconds);
}
