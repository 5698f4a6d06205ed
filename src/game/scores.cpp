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

// The table as its file held it when this run last read or wrote it: what this run changed since
// is told from it, so that a game running beside this one keeps what it wrote meanwhile.
static SCOREENTRY s_aBase[10];
static int        s_nBaseCount;

// Another game holds the lock only while it reads and writes a few hundred bytes.
static const int s_nLockTries = 100;
static const DWORD s_dwLockWaitMs = 10;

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

static BOOL SameEntry(const SCOREENTRY& a, const SCOREENTRY& b)
{
    return a.nScore == b.nScore && strcmp(a.szDate, b.szDate) == 0;
}

static void KeepAsBase()
{
    memcpy(s_aBase, g_aScores, sizeof(s_aBase));
    s_nBaseCount = g_nScoreCount;
}

void MergeScores(const SCOREENTRY* pBase, int nBase, const SCOREENTRY* pFile, int nFile)
{
    // What this run added since the base, and what it took out (a score that moved up, one pushed
    // off the end), each entry matched once.
    SCOREENTRY aAdded[10];
    int nAdded = 0, nGameAdded = -1;
    BOOL abMatched[10] = {FALSE};
    for (int i = 0; i < g_nScoreCount; i++) {
        int j = 0;
        while (j < nBase && (abMatched[j] || !SameEntry(pBase[j], g_aScores[i])))
            j++;
        if (j < nBase) {
            abMatched[j] = TRUE;
            continue;
        }
        if (i == g_nGameRank)
            nGameAdded = nAdded;
        aAdded[nAdded++] = g_aScores[i];
    }
    SCOREENTRY game;
    BOOL bHaveGame = g_nGameRank >= 0 && g_nGameRank < g_nScoreCount;
    if (bHaveGame)
        game = g_aScores[g_nGameRank];

    // The file's table as it is now, less what this run took out, plus what it added.
    g_nScoreCount = 0;
    g_nGameRank = -1;
    for (int i = 0; i < nFile && i < 10; i++)
        g_aScores[g_nScoreCount++] = pFile[i];
    for (int j = 0; j < nBase; j++) {
        if (abMatched[j])
            continue;
        for (int i = 0; i < g_nScoreCount; i++)
            if (SameEntry(g_aScores[i], pBase[j])) {
                RemoveScore(i);
                break;
            }
    }
    for (int k = 0; k < nAdded; k++) {
        int nAt = 0;
        while (nAt < g_nScoreCount && g_aScores[nAt].nScore >= aAdded[k].nScore)
            nAt++;
        if (InsertScore(aAdded[k].nScore, aAdded[k].szDate) && k == nGameAdded)
            g_nGameRank = nAt;
    }
    if (bHaveGame && nGameAdded < 0)
        for (int i = 0; i < g_nScoreCount && g_nGameRank < 0; i++)
            if (SameEntry(g_aScores[i], game))
                g_nGameRank = i;
}

// The file into the table: a file that is not a table is set aside, one that cannot be read stops
// the keeping of scores for this run. FALSE when the table is not the file's.
static BOOL ReadScoresFile()
{
    g_nScoreCount = 0;
    DWORD dwAttributes = GetFileAttributesA(s_szFile);
    if (dwAttributes == INVALID_FILE_ATTRIBUTES) {
        DWORD dwError = GetLastError();
        if (dwError == ERROR_FILE_NOT_FOUND || dwError == ERROR_PATH_NOT_FOUND)
            return TRUE;
    } else if (dwAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        SetAside("a folder");
        return TRUE;
    }

    HANDLE hFile = CreateFileA(s_szFile, GENERIC_READ, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (hFile == INVALID_HANDLE_VALUE) {
        // There but unreadable: writing over it would lose it.
        g_bScoresKept = FALSE;
        char szLine[MAX_PATH + 128];
        snprintf(szLine, sizeof(szLine), "scores: %s cannot be read; scores are not kept this run\n", s_szFile);
        OutputDebugStringA(szLine);
        return FALSE;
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
        return FALSE;
    } else if (!ParseScores(acText, cbRead)) {
        g_nScoreCount = 0;
        SetAside("not a table of scores");
    }
    return TRUE;
}

void LoadScores()
{
    g_nScoreCount = 0;
    g_nGameRank = -1;
    s_nGameScore = 0;
    s_nBaseCount = 0;
    g_bScoresKept = FALSE;
    s_szFile[0] = '\0';

    char szFolder[MAX_PATH];
    if (!KeptFolder(CSIDL_LOCAL_APPDATA, FALSE, szFolder, MAX_PATH - 8) ||
        !JoinPath(szFolder, "scores", s_szFile, (int)sizeof(s_szFile)))
        return;
    g_bScoresKept = TRUE;
    if (ReadScoresFile())
        KeepAsBase();
}

// Held while the table is read again and written, so two games that end together both keep their
// scores. INVALID_HANDLE_VALUE when it cannot be had; the table is written all the same.
static HANDLE LockScores()
{
    char szLock[MAX_PATH + 24];
    snprintf(szLock, sizeof(szLock), "%s.lock", s_szFile);
    HANDLE hLock = CreateFileA(szLock, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                               OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (hLock != INVALID_HANDLE_VALUE) {
        for (int i = 0; i < s_nLockTries; i++) {
            OVERLAPPED ov;
            memset(&ov, 0, sizeof(ov));
            if (LockFileEx(hLock, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &ov))
                return hLock;
            if (GetLastError() != ERROR_LOCK_VIOLATION)
                break;
            Sleep(s_dwLockWaitMs);
        }
        CloseHandle(hLock);
    }
    OutputDebugStringA("scores: the table's lock cannot be had; written without it\n");
    return INVALID_HANDLE_VALUE;
}

static void UnlockScores(HANDLE hLock)
{
    if (hLock == INVALID_HANDLE_VALUE)
        return;
    OVERLAPPED ov;
    memset(&ov, 0, sizeof(ov));
    UnlockFileEx(hLock, 0, 1, 0, &ov);
    CloseHandle(hLock);
}

// The file's table as it is now, merged with what this run changed; FALSE, with this run's table
// left as it was, when the file cannot be read.
static BOOL MergeWithFile(SCOREENTRY* aFile, int* pnFile)
{
    SCOREENTRY aMine[10];
    int nMine = g_nScoreCount, nRank = g_nGameRank;
    memcpy(aMine, g_aScores, sizeof(aMine));
    if (!ReadScoresFile()) {
        memcpy(g_aScores, aMine, sizeof(aMine));
        g_nScoreCount = nMine;
        g_nGameRank = nRank;
        return FALSE;
    }
    *pnFile = g_nScoreCount;
    memcpy(aFile, g_aScores, sizeof(g_aScores));
    memcpy(g_aScores, aMine, sizeof(aMine));
    g_nScoreCount = nMine;
    g_nGameRank = nRank;
    MergeScores(s_aBase, s_nBaseCount, aFile, *pnFile);
    return TRUE;
}

static BOOL WriteScoresFile()
{
    char szTemp[MAX_PATH + 40];
    snprintf(szTemp, sizeof(szTemp), "%s.%lu.new", s_szFile, (unsigned long)GetCurrentProcessId());

    // Written beside the table under a name of this process's own, then put in its place: the old
    // table stays whole until the new one is. One left by an earlier run of the same id goes first.
    HANDLE hFile = CreateFileA(szTemp, GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
    if (hFile == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS && DeleteFileA(szTemp))
        hFile = CreateFileA(szTemp, GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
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

    HANDLE hLock = LockScores();
    SCOREENTRY aFile[10];
    int nFile = 0;
    BOOL bOk = MergeWithFile(aFile, &nFile);
    if (bOk) {
        bOk = WriteScoresFile();
        if (bOk) {
            KeepAsBase();
        } else {
            // The file still holds what was just read: the next write adds this run's entries to that.
            memcpy(s_aBase, aFile, sizeof(s_aBase));
            s_nBaseCount = nFile;
        }
    }
    UnlockScores(hLock);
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
