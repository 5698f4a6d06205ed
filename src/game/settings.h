#pragma once
#include <windows.h>

// What a player chose that outlives the run, kept in plomek\settings.ini in the per-user folder.
// An entry of a section is one line of s_aEntries in settings.cpp: its section, key, range and the
// int it fills; an entry with no int is read by the platform itself (the window).

extern BOOL g_bSettingsRead;       // a settings file was there and was read

void LoadSettings();
void SaveSettings();               // writes only what changed since it was read
BOOL SettingsPath(char* szPath, BOOL bCreate);
int  KeyFromName(const char* szName);   // a virtual-key code, 0 for a name we do not know
BOOL KeyName(int nKey, char* szName, int cchName);   // the name KeyFromName reads back
