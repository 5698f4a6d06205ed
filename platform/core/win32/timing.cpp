// Process times, the process id and the performance counter: real time, whatever clock the backend keeps.
#include <windows.h>

#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>

namespace {

// FILETIME counts 100-nanosecond intervals.
void ToFileTime(const timeval& tv, FILETIME* ft)
{
    const uint64_t ticks = uint64_t(tv.tv_sec) * 10000000u + uint64_t(tv.tv_usec) * 10u;
    ft->dwLowDateTime = DWORD(ticks);
    ft->dwHighDateTime = DWORD(ticks >> 32);
}

}  // namespace

HANDLE WINAPI GetCurrentProcess(void)
{
    // A pseudo-handle, as on Windows: it always means the calling process.
    return reinterpret_cast<HANDLE>(intptr_t(-1));
}

DWORD WINAPI GetCurrentProcessId(void)
{
    return static_cast<DWORD>(::getpid());
}

BOOL WINAPI GetProcessTimes(HANDLE hProcess, LPFILETIME lpCreationTime, LPFILETIME lpExitTime,
                            LPFILETIME lpKernelTime, LPFILETIME lpUserTime)
{
    if (hProcess != GetCurrentProcess() || !lpCreationTime || !lpExitTime || !lpKernelTime || !lpUserTime)
        return FALSE;
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return FALSE;
    *lpCreationTime = {};
    *lpExitTime = {};
    ToFileTime(usage.ru_stime, lpKernelTime);
    ToFileTime(usage.ru_utime, lpUserTime);
    return TRUE;
}

BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount)
{
    if (!lpPerformanceCount)
        return FALSE;
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    lpPerformanceCount->QuadPart = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    return TRUE;
}

BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency)
{
    if (!lpFrequency)
        return FALSE;
    lpFrequency->QuadPart = 1000000000;
    return TRUE;
}
