#include "game/scores.h"

#include <shlobj.h>
#include <stdio.h>
#include <string.h>

#include "game/game.h"
#include "game/paths.h"

SCOREENTRY g_aScores[10];
int        g_nScoreCount;
int        g_nGameRank = -1;
BOOL       g_bScoresKept;

static int  s_nGameScore;           // the score this game last put into the table
static char s_szFile[MAX_PATH + 16];  // empty when there is no folder to keep it in

static const char s_szHeader[] = "plomek scores 1\n";

// A table this small is a few hundred bytes; anything far larger is not ours.
static const DWORD s_cbMaxFile = 4096;

static void Today(char* szDate)
{
    SYSTEMTIME st;
    GetLocalTime(&st);
    snprintf(szDate, 11, "%04u-%02u-%02u", (unsigned)st.wYear % 10000, (unsigned)st.wMonth % 100,
             (unsigned)st.wDay % 100);
}

static BOOL IsDate(const char* p)
{
    for (int i = 0; i < 10; i++) {
        BOOL bDash = i == 4 || i == 7;
        if (bDash ? p[i] != '-' : (p[i] < '0' || p[i] > '9'))
            return FALSE;
    }
    int nMonth = (p[5] - '0') * 10 + (p[6] - '0');
    int nDay = (p[8] - '0') * 10 + (p[9] - '0');
    return nMonth >= 1 && nMonth <= 12 && nDay >= 1 && nDay <= 31;
}

BOOL InsertScore(int nScore, const char* szDate)
{
    if (nScore <= 0)
        return FALSE;
    // Equal scores keep their order: the one made first stays above.
    int nAt = 0;
    while (nAt < g_nScoreCount && g_aScores[nAt].nScore >= nScore)
        nAt++;
    if (nAt >= 10)
        return FALSE;
    int nLast = g_nScoreCount < 10 ? g_nScoreCount : 9;
    for (int i = nLast; i > nAt; i--)
        g_aScores[i] = g_aScores[i - 1];
    g_aScores[nAt].nScore = nScore;
    memcpy(g_aScores[nAt].szDate, szDate, 10);
    g_aScores[nAt].szDate[10] = '\0';
    if (g_nScoreCount < 10)
        g_nScoreCount++;
    if (g_nGameRank >= nAt)
        g_nGameRank = g_nGameRank + 1 < 10 ? g_nGameRank + 1 : -1;
    return TRUE;
}

static void RemoveScore(int nAt)
{
    for (int i = nAt; i + 1 < g_nScoreCount; i++)
        g_aScores[i] = g_aScores[i + 1];
    g_nScoreCount--;
}

BOOL ParseScores(const char* pText, DWORD cbText)
{
    g_nScoreCount = 0;
    DWORD cbHeader = sizeof(s_szHeader) - 1;
    if (cbText < cbHeader || memcmp(pText, s_szHeader, cbHeader) != 0)
        return FALSE;
    DWORD i = cbHeader;
    while (i < cbText) {
        // One line: the score's digits, one space, the date, the end of the line.
        long long nScore = 0;
        DWORD nDigits = 0;
        while (i < cbText && pText[i] >= '0' && pText[i] <= '9' && nDigits < 11) {
            nScore = nScore * 10 + (pText[i] - '0');
            i++;
            nDigits++;
        }
        if (nDigits == 0 || nDigits > 10 || nScore <= 0 || nScore > 2147483647LL)
            return FALSE;
        if (cbText - i < 12 || pText[i] != ' ' || !IsDate(pText + i + 1) || pText[i + 11] != '\n')
            return FALSE;
        if (g_nScoreCount == 10)
            return FALSE;
        char szDate[11];
        memcpy(szDate, pText + i + 1, 10);
        szDate[10] = '\0';
        int nCount = g_nScoreCount;
        InsertScore((int)nScore, szDate);
        if (g_nScoreCount != nCount + 1)
            return FALSE;
        i += 12;
    }
    return TRUE;
}

// A file that is not a table goes out of the way under a name of its own, never overwritten.
static void SetAside(const char* szWhy)
{
    char szDate[11];
    Today(szDate);
    char szAside[MAX_PATH + 64];
    BOOL bMoved = FALSE;
    for (int n = 1; n <= 9 && !bMoved; n++) {
        snprintf(szAside, sizeof(szAside), "%s.damaged-%s-%d", s_szFile, szDate, n);
        bMoved = MoveFileExA(s_szFile, szAside, 0);
    }
    char szLine[MAX_PATH * 2 + 192];
    if (bMoved) {
        snprintf(szLine, sizeof(szLine), "scores: %s is %s; set aside as %s, a fresh table begins\n",
                 s_szFile, szWhy, szAside);
    } else {
        g_bScoresKept = FALSE;
        snprintf(szLine, sizeof(szLine), "scores: %s is %s and cannot be set aside; scores are not kept this run\n",
                 s_szFile, szWhy);
    }
    OutputDebugStringA(szLine);
}

void LoadScores()
{
    g_nScoreCount = 0;
    g_nGameRank = -1;
    s_nGameScore = 0;
    g_bScoresKept = FALSE;
    s_szFile[0] = '\0';

    char szFolder[MAX_PATH];
    if (!KeptFolder(CSIDL_LOCAL_APPDATA, FALSE, szFolder, MAX_PATH - 8) ||
        !JoinPath(szFolder, "scores", s_szFile, (int)sizeof(s_szFile)))
        return;
    g_bScoresKept = TRUE;

    DWORD dwAttributes = GetFileAttributesA(s_szFile);
    if (dwAttributes == INVALID_FILE_ATTRIBUTES) {
        DWORD dwError = GetLastError();
        if (dwError == ERROR_FILE_NOT_FOUND || dwError == ERROR_PATH_NOT_FOUND)
            return;
    } else if (dwAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        SetAside("a folder");
        return;
    }

    HANDLE hFile = CreateFileA(s_szFile, GENERIC_READ, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (hFile == INVALID_HANDLE_VALUE) {
        // There but unreadable: writing over it would lose it.
        g_bScoresKept = FALSE;
        char szLine[MAX_PATH + 128];
        snprintf(szLine, sizeof(szLine), "scores: %s cannot be read; scores are not kept this run\n", s_szFile);
        OutputDebugStringA(szLine);
        return;
    }
    DWORD dwHigh = 0;
    DWORD cbFile = GetFileSize(hFile, &dwHigh);
    char acText[4096];
    DWORD cbRead = 0;
    BOOL bRead = cbFile != INVALID_FILE_SIZE && dwHigh == 0 && cbFile <= s_cbMaxFile &&
                 ReadFile(hFile, acText, cbFile, &cbRead, NULL) && cbRead == cbFile;
    CloseHandle(hFile);

    if (cbFile != INVALID_FILE_SIZE && (dwHigh != 0 || cbFile > s_cbMaxFile))
        SetAside("far too large for a table of scores");
    else if (!bRead) {
        g_bScoresKept = FALSE;
        OutputDebugStringA("scores: the table cannot be read; scores are not kept this run\n");
    } else if (!ParseScores(acText, cbRead)) {
        g_nScoreCount = 0;
        SetAside("not a table of scores");
    }
}

BOOL SaveScores()
{
    if (!g_bScoresKept)
        return FALSE;
    char szFolder[MAX_PATH];
    if (!KeptFolder(CSIDL_LOCAL_APPDATA, TRUE, szFolder, MAX_PATH - 8) ||
        !JoinPath(szFolder, "scores", s_szFile, (int)sizeof(s_szFile))) {
        OutputDebugStringA("scores: no folder to keep them in\n");
        return FALSE;
    }
    char szTemp[MAX_PATH + 24];
    snprintf(szTemp, sizeof(szTemp), "%s.new", s_szFile);

    // Written beside the table, then put in its place: the old table stays whole until the new one is.
    HANDLE hFile = CreateFileA(szTemp, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (hFile == INVALID_HANDLE_VALUE) {
        OutputDebugStringA("scores: the table cannot be written\n");
        return FALSE;
    }
    DWORD cbDone = 0;
    BOOL bOk = WriteFile(hFile, s_szHeader, sizeof(s_szHeader) - 1, &cbDone, NULL) && cbDone == sizeof(s_szHeader) - 1;
    for (int i = 0; i < g_nScoreCount && bOk; i++) {
        char szLine[32];
        int n = snprintf(szLine, sizeof(szLine), "%d %s\n", g_aScores[i].nScore, g_aScores[i].szDate);
        bOk = WriteFile(hFile, szLine, (DWORD)n, &cbDone, NULL) && cbDone == (DWORD)n;
    }
    bOk = FlushFileBuffers(hFile) && bOk;
    bOk = CloseHandle(hFile) && bOk;
    if (bOk)
        bOk = MoveFileExA(szTemp, s_szFile, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!bOk) {
        DeleteFileA(szTemp);
        OutputDebugStringA("scores: the table cannot be written; the one kept before stays\n");
    }
    return bOk;
}

void RecordScore()
{
    // A game's score counts once; one that grew after the end (pushes behind the picture) moves up.
    if (g_nScore <= 0 || g_nScore == s_nGameScore)
        return;
    char szDate[11];
    Today(szDate);
    if (g_nGameRank >= 0) {
        memcpy(szDate, g_aScores[g_nGameRank].szDate, sizeof(szDate));
        RemoveScore(g_nGameRank);
        g_nGameRank = -1;
    }
    s_nGameScore = g_nScore;
    int nAt = 0;
    while (nAt < g_nScoreCount && g_aScores[nAt].nScore >= g_nScore)
        nAt++;
    if (!InsertScore(g_nScore, szDate))
        return;
    g_nGameRank = nAt;
    SaveScores();
}

void StartScoreEntry()
{
    g_nGameRank = -1;
    s_nGameScore = 0;
}
