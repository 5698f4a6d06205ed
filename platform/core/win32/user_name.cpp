// GetUserNameA: the account's name, as Windows gives the user's, for the name on a best score.
#include <windows.h>

#include "core/testing/testing.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace plat;

// The password database's name for this user, else the login shell's own idea of it.
BOOL WINAPI GetUserNameA(LPSTR lpBuffer, LPDWORD pcbBuffer)
{
    if (auto f = InjectedFault("GetUserNameA")) return static_cast<BOOL>(*f);
    if (!pcbBuffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string name;
    std::vector<char> buffer(4096);
    passwd entry{}, *found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        name = found->pw_name;
    for (const char* variable : {"LOGNAME", "USER"})
        if (name.empty() && std::getenv(variable)) name = std::getenv(variable);
    if (name.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    const DWORD needed = static_cast<DWORD>(std::min<size_t>(name.size() + 1, 0xFFFFFFFFu));
    if (!lpBuffer || *pcbBuffer < needed) {
        *pcbBuffer = needed;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(lpBuffer, name.c_str(), needed);
    *pcbBuffer = needed;
    return TRUE;
}

