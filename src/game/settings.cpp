#include "game/settings.h"

#include <shlobj.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "game/game.h"
#include "game/keyboard.h"
#include "game/paths.h"
#include "game/scores.h"
#include "game/sound.h"

BOOL g_bSettingsRead;

// Only a run that read its settings writes them: a game driven without its start-up leaves them be.
static BOOL s_bLoaded;

struct SETTINGENTRY {
    const char* szSection;
    const char* szKey;
    int*        pnValue;    // NULL: the platform reads it
    int         nMin;
    int         nMax;
    int         nRead;      // the value as read or as the game started, so unchanged ones are not written
};

static SETTINGENTRY s_aEntries[] = {
    {"game", "delay", &g_nMoveDelay, 1, 100000, 0},
    {"display", "window", NULL, 0, 1, 0},
    {"sound", "on", &g_bSoundOn, 0, 1, 0},
};

// The names a [keys] entry may give, as a player would write them; letters and digits stand for
// themselves.
struct KEYNAME {
    const char* szName;
    int         nKey;
};
static const KEYNAME s_aKeyNames[] = {
    {"Space", VK_SPACE}, {"Left", VK_LEFT}, {"Right", VK_RIGHT}, {"Up", VK_UP}, {"Down", VK_DOWN},
    {"Enter", VK_RETURN}, {"Esc", VK_ESCAPE}, {"Escape", VK_ESCAPE}, {"Tab", VK_TAB}, {"Backspace", VK_BACK},
    {"Pause", VK_PAUSE},
};
static const char* const s_aszActions[KEY_COUNT] = {
    "slower", "faster", "new", "right", "left", "up", "turn", "turnback", "quit", "pause", "sound",
};

// Problems found while reading, said in one line at the end.
static char s_szProblems[512];

static void NoteProblem(const char* szFormat, const char* szA, const char* szB)
{
    size_t n = strlen(s_szProblems);
    if (n + 4 >= sizeof(s_szProblems))
        return;
    int nWritten = snprintf(s_szProblems + n, sizeof(s_szProblems) - n, n ? "; " : "");
    if (nWritten > 0)
        n += (size_t)nWritten;
    if (n < sizeof(s_szProblems))
        snprintf(s_szProblems + n, sizeof(s_szProblems) - n, szFormat, szA, szB);
}

static BOOL SameName(const char* a, const char* b)
{
    for (; *a && *b; a++, b++) {
        char x = *a >= 'A' && *a <= 'Z' ? (char)(*a + 32) : *a;
        char y = *b >= 'A' && *b <= 'Z' ? (char)(*b + 32) : *b;
        if (x != y)
            return FALSE;
    }
    return *a == *b;
}

int KeyFromName(const char* szName)
{
    if (szName[0] && !szName[1]) {
        char c = szName[0];
        if (c >= 'a' && c <= 'z')
            return c - 32;
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            return c;
        return 0;
    }
    if ((szName[0] == 'F' || szName[0] == 'f') && szName[1] >= '1' && szName[1] <= '9') {
        int n = szName[1] - '0';
        if (szName[2] >= '0' && szName[2] <= '2' && !szName[3] && n == 1)
            n = 10 + (szName[2] - '0');
        else if (szName[2])
            n = 0;
        if (n >= 1 && n <= 12)
            return VK_F1 + n - 1;
    }
    for (size_t i = 0; i < sizeof(s_aKeyNames) / sizeof(s_aKeyNames[0]); i++)
        if (SameName(szName, s_aKeyNames[i].szName))
            return s_aKeyNames[i].nKey;
    return 0;
}

BOOL KeyName(int nKey, char* szName, int cchName)
{
    if (cchName < 2)
        return FALSE;
    if ((nKey >= 'A' && nKey <= 'Z') || (nKey >= '0' && nKey <= '9')) {
        szName[0] = (char)nKey;
        szName[1] = '\0';
        return TRUE;
    }
    if (nKey >= VK_F1 && nKey < VK_F1 + 12) {
        snprintf(szName, (size_t)cchName, "F%d", nKey - VK_F1 + 1);
        return TRUE;
    }
    // The first name of a key is the one it is shown by.
    for (size_t i = 0; i < sizeof(s_aKeyNames) / sizeof(s_aKeyNames[0]); i++)
        if (s_aKeyNames[i].nKey == nKey) {
            snprintf(szName, (size_t)cchName, "%s", s_aKeyNames[i].szName);
            return TRUE;
        }
    szName[0] = '\0';
    return FALSE;
}

BOOL SettingsPath(char* szPath, BOOL bCreate)
{
    char szFolder[MAX_PATH];
    return KeptFolder(CSIDL_APPDATA, bCreate, szFolder, MAX_PATH - 16) &&
           JoinPath(szFolder, "settings.ini", szPath, MAX_PATH);
}

static BOOL IsKnownKey(const char* szSection, const char* szKey)
{
    if (SameName(szSection, "player"))
        return SameName(szKey, "name");
    if (SameName(szSection, "keys")) {
        for (int i = 0; i < KEY_COUNT; i++)
            if (SameName(szKey, s_aszActions[i]))
                return TRUE;
        return FALSE;
    }
    for (size_t i = 0; i < sizeof(s_aEntries) / sizeof(s_aEntries[0]); i++)
        if (SameName(szSection, s_aEntries[i].szSection) && SameName(szKey, s_aEntries[i].szKey))
            return TRUE;
    return FALSE;
}

static BOOL IsKnownSection(const char* szSection)
{
    if (SameName(szSection, "keys") || SameName(szSection, "sound") || SameName(szSection, "player"))
        return TRUE;
    for (size_t i = 0; i < sizeof(s_aEntries) / sizeof(s_aEntries[0]); i++)
        if (SameName(szSection, s_aEntries[i].szSection))
            return TRUE;
    return FALSE;
}

// Every name in the file looked at once, so a misspelt one is said rather than quietly ignored.
static void CheckNames(const char* szFile)
{
    char acSections[1024];
    GetPrivateProfileStringA(NULL, NULL, "", acSections, sizeof(acSections), szFile);
    if (!acSections[0])
        NoteProblem("nothing in it reads as [section] and name=value lines%s%s", "", "");
    for (const char* pSection = acSections; *pSection; pSection += strlen(pSection) + 1) {
        if (!IsKnownSection(pSection)) {
            NoteProblem("unknown section [%s]%s", pSection, "");
            continue;
        }
        char acKeys[1024];
        GetPrivateProfileStringA(pSection, NULL, "", acKeys, sizeof(acKeys), szFile);
        for (const char* pKey = acKeys; *pKey; pKey += strlen(pKey) + 1)
            if (!IsKnownKey(pSection, pKey))
                NoteProblem("unknown name '%s' in [%s]", pKey, pSection);
    }
}

static BOOL ReadNumber(const char* szFile, const SETTINGENTRY& e, int* pnValue)
{
    char szText[32];
    GetPrivateProfileStringA(e.szSection, e.szKey, "", szText, sizeof(szText), szFile);
    if (!szText[0])
        return FALSE;
    char* pEnd = NULL;
    long nValue = strtol(szText, &pEnd, 10);
    if (*pEnd || nValue < e.nMin || nValue > e.nMax) {
        NoteProblem("%s in [%s] is out of range or not a number", e.szKey, e.szSection);
        return FALSE;
    }
    *pnValue = (int)nValue;
    return TRUE;
}

static BOOL IsFixedKey(int nKey)
{
    // The keypad and Pause keep their meaning whatever the table says.
    return nKey == VK_NUMPAD4 || nKey == VK_NUMPAD6 || nKey == VK_NUMPAD8 || nKey == VK_PAUSE;
}

static void ReadKeys(const char* szFile)
{
    int anWanted[KEY_COUNT];
    for (int i = 0; i < KEY_COUNT; i++) {
        anWanted[i] = g_anKeys[i];
        char szName[32];
        GetPrivateProfileStringA("keys", s_aszActions[i], "", szName, sizeof(szName), szFile);
        if (!szName[0])
            continue;
        int nKey = KeyFromName(szName);
        if (nKey == 0 || IsFixedKey(nKey))
            NoteProblem("unknown key name '%s' for %s", szName, s_aszActions[i]);
        else
            anWanted[i] = nKey;
    }
    // A key given to several actions keeps none of them: each goes back to its own key, however
    // many asked for it (taken pair by pair, an odd one out kept the key). A key given back can
    // meet another's choice, hence the rounds.
    for (int nRound = 0; nRound < KEY_COUNT; nRound++) {
        int anAsked[KEY_COUNT];
        memcpy(anAsked, anWanted, sizeof(anAsked));
        BOOL abNoted[KEY_COUNT] = {FALSE};
        BOOL bClash = FALSE;
        for (int i = 0; i < KEY_COUNT; i++) {
            if (abNoted[i])
                continue;
            // One clash, one note: the actions that share the key, in the table's order.
            char szNames[KEY_COUNT * 12] = "";
            int nShared = 0, nLast = -1;
            for (int j = i; j < KEY_COUNT; j++)
                if (anAsked[j] == anAsked[i]) {
                    if (nShared++ > 0)
                        nLast = (int)strlen(szNames);
                    size_t n = strlen(szNames);
                    snprintf(szNames + n, sizeof(szNames) - n, "%s%s", n ? ", " : "", s_aszActions[j]);
                    abNoted[j] = TRUE;
                    anWanted[j] = g_anKeys[j];
                }
            if (nShared < 2) {
                anWanted[i] = anAsked[i];
                continue;
            }
            // "a, b and c": the last comma is an "and".
            char szList[sizeof(szNames) + 8];
            snprintf(szList, sizeof(szList), "%.*s and %s", nLast, szNames, szNames + nLast + 2);
            NoteProblem("%s ask for the same key%s", szList, "");
            bClash = TRUE;
        }
        if (!bClash)
            break;
    }
    for (int i = 0; i < KEY_COUNT; i++)
        g_anKeys[i] = anWanted[i];
}

void LoadSettings()
{
    s_bLoaded = TRUE;
    g_bSettingsRead = FALSE;
    s_szProblems[0] = '\0';
    for (size_t i = 0; i < sizeof(s_aEntries) / sizeof(s_aEntries[0]); i++)
        s_aEntries[i].nRead = s_aEntries[i].pnValue ? *s_aEntries[i].pnValue : 0;

    // Scores go under the login name unless [player] gives another.
    char szName[256];
    DWORD cchName = sizeof(szName);
    SetPlayerName(GetUserNameA(szName, &cchName) ? szName : "");

    char szFile[MAX_PATH];
    if (!SettingsPath(szFile, FALSE) || GetFileAttributesA(szFile) == INVALID_FILE_ATTRIBUTES)
        return;
    g_bSettingsRead = TRUE;
    GetPrivateProfileStringA("player", "name", "", szName, sizeof(szName), szFile);
    if (szName[0]) {
        // A name of nothing the table can keep leaves the login name.
        char szLogin[sizeof(g_szPlayerName)];
        memcpy(szLogin, g_szPlayerName, sizeof(szLogin));
        SetPlayerName(szName);
        if (!g_szPlayerName[0])
            SetPlayerName(szLogin);
    }

    CheckNames(szFile);
    for (size_t i = 0; i < sizeof(s_aEntries) / sizeof(s_aEntries[0]); i++) {
        SETTINGENTRY& e = s_aEntries[i];
        int nValue;
        if (e.pnValue && ReadNumber(szFile, e, &nValue)) {
            *e.pnValue = nValue;
            e.nRead = nValue;
        } else if (!e.pnValue) {
            ReadNumber(szFile, e, &nValue);
        }
    }
    // The two delays always move together.
    g_nTurnDelay = g_nMoveDelay;
    ReadKeys(szFile);

    if (s_szProblems[0]) {
        char szLine[MAX_PATH + sizeof(s_szProblems) + 64];
        snprintf(szLine, sizeof(szLine), "settings: %s: %s; the defaults stand for those\n", szFile, s_szProblems);
        OutputDebugStringA(szLine);
    }
}

void SaveSettings()
{
    if (!s_bLoaded)
        return;
    char szFile[MAX_PATH];
    BOOL bHavePath = FALSE;
    char szLost[192] = "";  // the changes that could not be written
    DWORD dwError = ERROR_SUCCESS;
    for (size_t i = 0; i < sizeof(s_aEntries) / sizeof(s_aEntries[0]); i++) {
        SETTINGENTRY& e = s_aEntries[i];
        if (!e.pnValue || *e.pnValue == e.nRead || *e.pnValue < e.nMin || *e.pnValue > e.nMax)
            continue;
        if (!bHavePath && !(bHavePath = SettingsPath(szFile, TRUE))) {
            OutputDebugStringA("settings: no folder to keep them in\n");
            return;
        }
        char szValue[16];
        snprintf(szValue, sizeof(szValue), "%d", *e.pnValue);
        if (WritePrivateProfileStringA(e.szSection, e.szKey, szValue, szFile)) {
            e.nRead = *e.pnValue;
            continue;
        }
        dwError = GetLastError();
        size_t n = strlen(szLost);
        snprintf(szLost + n, sizeof(szLost) - n, "%s%s=%s in [%s]", n ? ", " : "", e.szKey, szValue, e.szSection);
    }
    if (!szLost[0])
        return;
    // The layer leaves a file it could not read whole as it is, rather than lose what it could not read.
    const char* szWhy = dwError == ERROR_FILE_TOO_LARGE ? "is larger than the game reads and is left as it is"
                        : dwError == ERROR_ACCESS_DENIED ? "cannot be read or written and is left as it is"
                                                         : "cannot be written";
    char szLine[MAX_PATH + sizeof(szLost) + 96];
    snprintf(szLine, sizeof(szLine), "settings: %s %s; not kept: %s\n", szFile, szWhy, szLost);
    OutputDebugStringA(szLine);
}
