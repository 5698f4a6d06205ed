#include "game/paths.h"

#include <shlobj.h>
#include <stdio.h>
#include <string.h>

BOOL JoinPath(const char* szFolder, const char* szName, char* szPath, int cchPath)
{
    char cSeparator = strchr(szFolder, '/') && !strchr(szFolder, '\\') ? '/' : '\\';
    size_t cchFolder = strlen(szFolder);
    // A root ("/", "C:\") already ends in its separator.
    BOOL bEnds = cchFolder > 0 && (szFolder[cchFolder - 1] == '/' || szFolder[cchFolder - 1] == '\\');
    int n = bEnds ? snprintf(szPath, (size_t)cchPath, "%s%s", szFolder, szName)
                  : snprintf(szPath, (size_t)cchPath, "%s%c%s", szFolder, cSeparator, szName);
    if (n < 0 || n >= cchPath) {
        if (cchPath > 0)
            szPath[0] = '\0';
        return FALSE;
    }
    return TRUE;
}

BOOL KeptFolder(int nFolder, BOOL bCreate, char* szPath, int cchPath)
{
    char szBase[MAX_PATH];
    if (SHGetFolderPathA(NULL, nFolder | (bCreate ? CSIDL_FLAG_CREATE : 0), NULL, SHGFP_TYPE_CURRENT, szBase) != S_OK)
        return FALSE;
    if (!JoinPath(szBase, "plomek", szPath, cchPath))
        return FALSE;
    if (bCreate && !CreateDirectoryA(szPath, NULL) && GetLastError() != ERROR_ALREADY_EXISTS)
        return FALSE;
    return TRUE;
}

// The id in "<name>.<id>.new" as the game writes it (decimal, no leading zero), and the name's
// length before it; FALSE for any other name.
static BOOL ReadLeftoverName(const char* szName, DWORD* pdwId, int* pcchKept)
{
    const int cch = (int)strlen(szName);
    if (cch < 7 || strcmp(szName + cch - 4, ".new") != 0)
        return FALSE;
    int nStart = cch - 4;
    while (nStart > 0 && szName[nStart - 1] >= '0' && szName[nStart - 1] <= '9')
        nStart--;
    const int cchDigits = cch - 4 - nStart;
    if (cchDigits < 1 || cchDigits > 10 || szName[nStart] == '0' || nStart < 2 || szName[nStart - 1] != '.')
        return FALSE;
    unsigned long long nId = 0;
    for (int i = nStart; i < cch - 4; i++)
        nId = nId * 10 + (unsigned)(szName[i] - '0');
    if (nId > 0xFFFFFFFFull)
        return FALSE;
    *pdwId = (DWORD)nId;
    *pcchKept = nStart - 1;
    return TRUE;
}

// Gone only where the system says no process has that id; one it will not say about (another
// user's) is taken as running.
static BOOL ProcessIsGone(DWORD dwId)
{
    HANDLE hProcess = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, dwId);
    if (hProcess != NULL) {
        CloseHandle(hProcess);
        return FALSE;
    }
    return GetLastError() == ERROR_INVALID_PARAMETER;
}

void RemoveLeftovers(const char* szFolder, BOOL (*pfnKept)(const char* szName, int cchName))
{
    // The game writes into two folders; a few remembered are enough.
    static char s_aszSwept[4][MAX_PATH];
    static int s_nSwept;
    for (int i = 0; i < 4; i++)
        if (strcmp(s_aszSwept[i], szFolder) == 0)
            return;
    snprintf(s_aszSwept[s_nSwept++ % 4], MAX_PATH, "%s", szFolder);

    char szPattern[MAX_PATH];
    if (!JoinPath(szFolder, "*.new", szPattern, MAX_PATH))
        return;
    WIN32_FIND_DATAA found;
    HANDLE hFind = FindFirstFileA(szPattern, &found);
    if (hFind == INVALID_HANDLE_VALUE)
        return;
    do {
        DWORD dwId;
        int cchKept;
        char szPath[MAX_PATH];
        // Only a plain file is one the game wrote: never a link, a FIFO or a folder by that name.
        if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) ||
            !ReadLeftoverName(found.cFileName, &dwId, &cchKept) || !pfnKept(found.cFileName, cchKept) ||
            dwId == GetCurrentProcessId() || !ProcessIsGone(dwId) ||
            !JoinPath(szFolder, found.cFileName, szPath, MAX_PATH))
            continue;
        if (DeleteFileA(szPath)) {
            char szLine[MAX_PATH + 64];
            snprintf(szLine, sizeof(szLine), "files: %s, left by a run that ended mid-write, removed\n", szPath);
            OutputDebugStringA(szLine);
        }
    } while (FindNextFileA(hFind, &found));
    FindClose(hFind);
}
