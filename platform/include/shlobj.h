// plomek's own stand-in for the shell's folder call: the one per-user folder the game keeps its
// files in. Names and types follow the real API.
#pragma once

#include <windows.h>

#define CSIDL_APPDATA         0x001a
#define CSIDL_LOCAL_APPDATA   0x001c
#define CSIDL_FLAG_CREATE     0x8000
#define SHGFP_TYPE_CURRENT    0

extern "C" {

HRESULT WINAPI SHGetFolderPathA(HWND hwnd, int csidl, HANDLE hToken, DWORD dwFlags, LPSTR pszPath);

}  // extern "C"
