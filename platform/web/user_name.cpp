// A page has no login name: its scores go under the name the settings give, or none, rather than
// under the placeholder account the browser's C library makes up.
#include <windows.h>

BOOL WINAPI GetUserNameA(LPSTR, LPDWORD)
{
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
}
