#include "game/scores.h"

#include <shlobj.h>
#include <stdio.h>
#include <string.h>

#include "game/game.h"
#include "game/replay.h"
#include "game/paths.h"

SCOREENTRY g_aScores[10];
int        g_nScoreCount;
int        g_nGameRank = -1;
BOOL       g_bScoresKept;
char       g_szPlayerName[49];

static int  s_nGameScore;           // the score this game last put into the table
static char s_szFile[MAX_PATH + 16];  // empty when there is no folder to keep it in

// The table as its file held it when this run last read or wrote it: what this run changed since
// is told from it, so that a game running beside this one keeps what it wrote meanwhile.
static SCOREENTRY s_aBase[10];
static int        s_nBaseCount;

// Another game holds the lock only while it reads and writes a few hundred bytes.
static const int s_nLockTries = 100;
static const DWORD s_dwLockWaitMs = 10;

// Version 2 added the name and the figures; a table of version 1 is read as it is and written as
// version 2 only once a new score enters it.
static const char s_szHeader[] = "plomek scores 2\n";
static const char s_szHeaderV1[] = "plomek scores 1\n";
static const int  s_nMaxNameChars = 12;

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

BOOL InsertEntry(const SCOREENTRY& entry)
{
    if (entry.nScore <= 0)
        return FALSE;
    // Equal scores keep their order: the one made first stays above.
    int nAt = 0;
    while (nAt < g_nScoreCount && g_aScores[nAt].nScore >= entry.nScore)
        nAt++;
    if (nAt >= 10)
        return FALSE;
    int nLast = g_nScoreCount < 10 ? g_nScoreCount : 9;
    for (int i = nLast; i > nAt; i--)
        g_aScores[i] = g_aScores[i - 1];
    g_aScores[nAt] = entry;
    g_aScores[nAt].szDate[10] = '\0';
    g_aScores[nAt].szName[sizeof(g_aScores[nAt].szName) - 1] = '\0';
    if (g_nScoreCount < 10)
        g_nScoreCount++;
    if (g_nGameRank >= nAt)
        g_nGameRank = g_nGameRank + 1 < 10 ? g_nGameRank + 1 : -1;
    return TRUE;
}

static void ClearEntry(SCOREENTRY* pEntry)
{
    // Whole, padding and all, so a table written and read back is the same bytes.
    memset(pEntry, 0, sizeof(*pEntry));
    pEntry->nRows = -1;
    pEntry->nPieces = -1;
    pEntry->nSeconds = -1;
}

BOOL InsertScore(int nScore, const char* szDate)
{
    SCOREENTRY entry;
    ClearEntry(&entry);
    entry.nScore = nScore;
    memcpy(entry.szDate, szDate, 10);
    return InsertEntry(entry);
}

// Where a UTF-8 character begins: any byte but a continuation byte that follows another byte of a
// sequence. A stray byte of another code page counts as a character of its own.
static BOOL StartsCharacter(const unsigned char* p, const unsigned char* pStart)
{
    if (*p < 0x80 || *p >= 0xC0 || p == pStart)
        return TRUE;
    return p[-1] < 0x80;
}

static int CountCharacters(const char* szText, int cb)
{
    const unsigned char* p = (const unsigned char*)szText;
    int n = 0;
    for (int i = 0; i < cb; i++)
        n += StartsCharacter(p + i, p);
    return n;
}

void SetPlayerName(const char* szName)
{
    char szKept[sizeof(g_szPlayerName)];
    int cb = 0, nChars = 0;
    const unsigned char* p = (const unsigned char*)szName;
    for (int i = 0; p[i]; i++) {
        if (p[i] < 0x20 || p[i] == 0x7F)
            continue;
        if (StartsCharacter(p + i, p) && ++nChars > s_nMaxNameChars)
            break;
        if (cb + 1 >= (int)sizeof(szKept))
            break;
        szKept[cb++] = (char)p[i];
    }
    szKept[cb] = '\0';
    int nStart = 0;
    while (szKept[nStart] == ' ')
        nStart++;
    while (cb > nStart && szKept[cb - 1] == ' ')
        szKept[--cb] = '\0';
    memset(g_szPlayerName, 0, sizeof(g_szPlayerName));
    memcpy(g_szPlayerName, szKept + nStart, (size_t)(cb - nStart));
}

void NameForScreen(const char* szName, char* szOut, int cchOut)
{
    const unsigned char* p = (const unsigned char*)szName;
    int n = 0;
    for (int i = 0; p[i] && n + 1 < cchOut; i++) {
        if (!StartsCharacter(p + i, p))
            continue;
        szOut[n++] = p[i] >= 0x20 && p[i] <= 0x7E ? (char)p[i] : '?';
    }
    if (cchOut > 0)
        szOut[n] = '\0';
}

static void RemoveScore(int nAt)
{
    for (int i = nAt; i + 1 < g_nScoreCount; i++)
        g_aScores[i] = g_aScores[i + 1];
    g_nScoreCount--;
}

// A figure of a version 2 line: '-' for none (-1), or up to nine digits; FALSE if it is neither.
static BOOL ParseFigure(const char* pText, DWORD cbText, DWORD* pi, int* pnValue)
{
    DWORD i = *pi;
    if (i < cbText && pText[i] == '-') {
        *pnValue = -1;
        *pi = i + 1;
        return TRUE;
    }
    int nValue = 0, nDigits = 0;
    while (i < cbText && pText[i] >= '0' && pText[i] <= '9' && nDigits < 10) {
        nValue = nValue * 10 + (pText[i] - '0');
        i++;
        nDigits++;
    }
    if (nDigits == 0 || nDigits > 9)
        return FALSE;
    *pnValue = nValue;
    *pi = i;
    return TRUE;
}

BOOL ParseScores(const char* pText, DWORD cbText)
{
    g_nScoreCount = 0;
    DWORD cbHeader = sizeof(s_szHeader) - 1;
    BOOL bVersion2 = cbText >= cbHeader && memcmp(pText, s_szHeader, cbHeader) == 0;
    if (!bVersion2 && (cbText < cbHeader || memcmp(pText, s_szHeaderV1, cbHeader) != 0))
        return FALSE;
    DWORD i = cbHeader;
    while (i < cbText) {
        // One line: the score's digits, one space, the date; in version 2 then the rows, pieces and
        // seconds, each after a space, and the name after one more if there is one; the end of the line.
        SCOREENTRY entry;
        ClearEntry(&entry);
        long long nScore = 0;
        DWORD nDigits = 0;
        while (i < cbText && pText[i] >= '0' && pText[i] <= '9' && nDigits < 11) {
            nScore = nScore * 10 + (pText[i] - '0');
            i++;
            nDigits++;
        }
        if (nDigits == 0 || nDigits > 10 || nScore <= 0 || nScore > 2147483647LL)
            return FALSE;
        if (cbText - i < 12 || pText[i] != ' ' || !IsDate(pText + i + 1))
            return FALSE;
        entry.nScore = (int)nScore;
        memcpy(entry.szDate, pText + i + 1, 10);
        i += 11;
        if (bVersion2) {
            int* apnFigures[3] = {&entry.nRows, &entry.nPieces, &entry.nSeconds};
            for (int k = 0; k < 3; k++) {
                if (i >= cbText || pText[i] != ' ')
                    return FALSE;
                i++;
                if (!ParseFigure(pText, cbText, &i, apnFigures[k]))
                    return FALSE;
            }
            if (i < cbText && pText[i] == ' ') {
                DWORD iName = ++i;
                while (i < cbText && (unsigned char)pText[i] >= 0x20 && pText[i] != 0x7F)
                    i++;
                int cbName = (int)(i - iName);
                if (cbName == 0 || cbName >= (int)sizeof(entry.szName) ||
                    CountCharacters(pText + iName, cbName) > s_nMaxNameChars)
                    return FALSE;
                memcpy(entry.szName, pText + iName, (size_t)cbName);
            }
        }
        if (i >= cbText || pText[i] != '\n')
            return FALSE;
        i++;
        if (g_nScoreCount == 10)
            return FALSE;
        int nCount = g_nScoreCount;
        InsertEntry(entry);
        if (g_nScoreCount != nCount + 1)
            return FALSE;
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
    return a.nScore == b.nScore && strcmp(a.szDate, b.szDate) == 0 && strcmp(a.szName, b.szName) == 0 &&
           a.nRows == b.nRows && a.nPieces == b.nPieces && a.nSeconds == b.nSeconds;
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
        if (InsertEntry(aAdded[k]) && k == nGameAdded)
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
        const SCOREENTRY& e = g_aScores[i];
        char aszFigures[3][16];
        const int anFigures[3] = {e.nRows, e.nPieces, e.nSeconds};
        for (int k = 0; k < 3; k++) {
            if (anFigures[k] < 0)
                snprintf(aszFigures[k], sizeof(aszFigures[k]), "-");
            else
                snprintf(aszFigures[k], sizeof(aszFigures[k]), "%d", anFigures[k] % 1000000000);
        }
        char szLine[128];
        int n = snprintf(szLine, sizeof(szLine), "%d %s %s %s %s%s%s\n", e.nScore, e.szDate, aszFigures[0],
                         aszFigures[1], aszFigures[2], e.szName[0] ? " " : "", e.szName);
        bOk = n > 0 && n < (int)sizeof(szLine) && WriteFile(hFile, szLine, (DWORD)n, &cbDone, NULL) && cbDone == (DWORD)n;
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

// The table's own name: what WriteScoresFile's temporary files are named after.
static BOOL IsTableName(const char* szName, int cchName)
{
    return cchName == 6 && strncmp(szName, "scores", 6) == 0;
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
    RemoveLeftovers(szFolder, IsTableName);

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
    SCOREENTRY entry;
    ClearEntry(&entry);
    entry.nScore = g_nScore;
    Today(entry.szDate);
    if (g_nGameRank >= 0) {
        // The score grew behind the end picture: the replay kept under the old one goes.
        SCOREENTRY before = g_aScores[g_nGameRank];
        memcpy(entry.szDate, before.szDate, sizeof(entry.szDate));
        RemoveScore(g_nGameRank);
        g_nGameRank = -1;
        ForgetReplay(before.nScore, before.szDate);
    }
    memcpy(entry.szName, g_szPlayerName, sizeof(entry.szName));
    entry.nRows = g_nRowsCleared;
    entry.nPieces = g_nPiecesPlaced;
    entry.nSeconds = (int)(GameLength() / 1000);
    s_nGameScore = g_nScore;
    int nAt = 0;
    while (nAt < g_nScoreCount && g_aScores[nAt].nScore >= g_nScore)
        nAt++;
    // A full table lets its last score go for this one, and that game's replay with it.
    SCOREENTRY leaving = g_aScores[9];
    BOOL bLeaves = g_nScoreCount == 10 && nAt < 10;
    if (!InsertEntry(entry))
        return;
    g_nGameRank = nAt;
    if (SaveScores() && bLeaves)
        ForgetReplay(leaving.nScore, leaving.szDate);
}

void StartScoreEntry()
{
    g_nGameRank = -1;
    s_nGameScore = 0;
}
