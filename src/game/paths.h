#pragma once
#include <windows.h>

// Names joined with the separator the folder's own name uses: a folder the system gave as
// "C:\Users\u\AppData" goes on with '\', one given as "/home/u/.config" with '/', so every file
// the game names in a message reads as the system writes it.
BOOL JoinPath(const char* szFolder, const char* szName, char* szPath, int cchPath);

// plomek's own folder inside one of the user's folders (CSIDL_APPDATA, CSIDL_LOCAL_APPDATA),
// made when bCreate is set; FALSE when there is none or the name would not fit.
BOOL KeptFolder(int nFolder, BOOL bCreate, char* szPath, int cchPath);

// Removes from szFolder what a run that is gone left of its writes: regular files named
// "<kept name>.<process id>.new", where pfnKept takes the kept name (its first cchName characters)
// as one of the folder's and no process of that id runs. Links, FIFOs, folders and every other name
// stay. Once a run for each folder: the game's first write there.
void RemoveLeftovers(const char* szFolder, BOOL (*pfnKept)(const char* szName, int cchName));
