// GetUserNameA: the account's name, as Windows gives the user's, for the name on a best score.
#include <windows.h>

#include "core/backend.h"
#include "core/testing/testing.h"
#include "core/win32/user.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace plat {

// The password database's name for this user, else the login shell's own idea of it.
std::optional<std::string> SystemAccountName()
{
    std::string name;
    std::vector<char> buffer(4096);
    passwd entry{}, *found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        name = found->pw_name;
    for (const char* variable : {"LOGNAME", "USER"})
        if (name.empty() && std::getenv(variable)) name = std::getenv(variable);
    if (name.empty()) return std::nullopt;
    return name;
}

}  // namespace plat

using namespace plat;

BOOL WINAPI GetUserNameA(LPSTR lpBuffer, LPDWORD pcbBuffer)
{
    if (auto f = InjectedFault("GetUserNameA")) return static_cast<BOOL>(*f);
    if (!pcbBuffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::optional<std::string> account = backend::AccountName();
    const std::string name = account.value_or("");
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

