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
