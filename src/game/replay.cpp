#include "game/replay.h"

#include <shlobj.h>
#include <stdio.h>
#include <string.h>

#include "display/display.h"
#include "game/game.h"
#include "game/help.h"
#include "game/keyboard.h"
#include "game/paths.h"
#include "game/pause.h"
#include "game/board.h"
#include "game/rows.h"
#include "game/scores.h"
#include "game/sound.h"
#include "render/frame.h"
#include "render/text.h"

BOOL g_bRecording;
BOOL g_bPlayingBack;
BOOL g_bReplayShown = TRUE;
BOOL g_bWatching;
int  g_nWatchSpeed = 1;
BOOL g_bWatchPaused;

// The file: a header, the start state, the steps, a CRC-32 of all that comes before it.
static const char  s_szMagic[8] = {'P', 'L', 'O', 'M', 'E', 'K', 'R', 'P'};
static const WORD  s_wFormat = 1;
static const DWORD s_cbVersion = 16;
static const DWORD s_cbStart = (30 + 1) * 4;   // the game's fields, then the clock
static const DWORD s_cbHeader = 8 + 2 + s_cbVersion + s_cbStart + 4;

// Room for the steps of one game: hours of ordinary play. A game that outgrows it is not kept.
static const DWORD s_cbMaxBody = 2 * 1024 * 1024;
static const DWORD s_cbMaxFile = s_cbHeader + s_cbMaxBody + 4;
static const DWORD s_cbStepRoom = 256;   // the most one step and the end can take

// The steps' codes.
enum { OP_END, OP_KEYS, OP_FRAME, OP_PAUSED, OP_PRESS, OP_RUN };

// Only these may be held in a replay: R ends it before the step that sees R.
static const DWORD s_dwKeyMask = (1u << KEY_SLOWER) | (1u << KEY_FASTER) | (1u << KEY_RIGHT) | (1u << KEY_LEFT) |
                                 (1u << KEY_UP) | (1u << KEY_TURN) | (1u << KEY_TURNBACK) | (1u << KEY_QUIT);

// A game longer than this between two steps was away (in the background): it counts one second.
static const DWORD s_dwMaxGapMs = 1000;

// The whole file: recorded into, or read and played back. One game's worth, kept for the run so
// that recording never allocates.
static BYTE  s_abFile[s_cbMaxFile];
static DWORD s_cbFile;            // recording: the end of the steps so far; playback: the file's size
static BOOL  s_bComplete;         // s_abFile holds a whole replay

// The game's state at the start of a replay, in the file's order; every field is 32 bits. After a
// new game by R the start is taken once that frame is over, so it is a whole step's state.
static void* const s_apStart[] = {
    &g_dwRandom,  &g_nPieceX,      &g_nPieceY,      &g_nPieceType,  &g_nPieceRot,  &g_nNextType,
    &g_nNextRot,  &g_nFallInterval, &g_nFallCount,  &g_dwLastFall,  &g_dwLastSpawn, &g_nMoveDelay,
    &g_nTurnDelay, &g_nFlipCount,  &g_nFlipsShown,  &g_dwFlipWindowStart, &g_bSoundOn, &g_nScore,
    &g_bRightArmed, &g_bLeftArmed, &g_bUpArmed,     &g_bTurnArmed,  &g_dwRightTick, &g_dwLeftTick,
    &g_dwUpTick,  &g_dwTurnTick,  &g_bSoundNoticeShown, &g_dwSoundNoticeTick, &g_dwGameStart,
    &g_nPiecesPlaced,
};
static const int s_nStartFields = sizeof(s_apStart) / sizeof(s_apStart[0]);
static_assert(sizeof(int) == 4 && sizeof(DWORD) == 4 && sizeof(BOOL) == 4, "the start's fields are 32 bits");
// Where each is in s_apStart, for the checks of a start read from a file.
enum { START_TYPE = 3, START_ROT, START_NEXTTYPE, START_NEXTROT, START_FALL, START_MOVEDELAY = 11,
       START_TURNDELAY, START_SOUND = 16, START_SCORE, START_ARMED };

// --- Little-endian fields and LEB128 numbers ---

static void PutU32(BYTE* p, DWORD v)
{
    p[0] = (BYTE)v;
    p[1] = (BYTE)(v >> 8);
    p[2] = (BYTE)(v >> 16);
    p[3] = (BYTE)(v >> 24);
}

static DWORD GetU32(const BYTE* p)
{
    return (DWORD)p[0] | (DWORD)p[1] << 8 | (DWORD)p[2] << 16 | (DWORD)p[3] << 24;
}

static DWORD PlayedTick();

static DWORD s_cbAt;   // where the next byte goes (recording) or comes from (playback)

static void PutByte(BYTE b)
{
    s_abFile[s_cbAt++] = b;
}

static void PutNumber(DWORD v)
{
    while (v >= 0x80) {
        PutByte((BYTE)(v | 0x80));
        v >>= 7;
    }
    PutByte((BYTE)v);
}

// A tick difference: small either way, so its sign goes into the low bit.
static DWORD ZigZag(DWORD dwDelta)
{
    int n = (int)dwDelta;
    return ((DWORD)n << 1) ^ (DWORD)(n >> 31);
}

static DWORD UnZigZag(DWORD v)
{
    return (v >> 1) ^ (0u - (v & 1));
}

// A bounded reader over [at, end): a read past the end fails and stays failed.
struct READER {
    const BYTE* pb;
    DWORD       cbAt;
    DWORD       cbEnd;
    BOOL        bBad;
};

static BYTE TakeByte(READER* pr)
{
    if (pr->bBad || pr->cbAt >= pr->cbEnd) {
        pr->bBad = TRUE;
        return 0;
    }
    return pr->pb[pr->cbAt++];
}

static DWORD TakeNumber(READER* pr)
{
    DWORD v = 0;
    for (int nShift = 0; nShift < 35; nShift += 7) {
        BYTE b = TakeByte(pr);
        // The fifth byte holds the top four bits and ends the number.
        if (nShift == 28 && (b & 0xF0) != 0)
            pr->bBad = TRUE;
        v |= (DWORD)(b & 0x7F) << nShift;
        if (!(b & 0x80) || pr->bBad)
            return pr->bBad ? 0 : v;
    }
    pr->bBad = TRUE;
    return 0;
}

// --- CRC-32 (the one zlib and PNG use), so that any program can check a file ---

DWORD ReplayCrc32(const BYTE* pb, DWORD cb)
{
    static DWORD s_adwTable[256];
    if (s_adwTable[1] == 0) {
        for (DWORD n = 0; n < 256; n++) {
            DWORD c = n;
            for (int k = 0; k < 8; k++)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            s_adwTable[n] = c;
        }
    }
    DWORD c = 0xFFFFFFFFu;
    for (DWORD i = 0; i < cb; i++)
        c = s_adwTable[(c ^ pb[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// --- Recording ---

static const int s_nMaxReads = 32;   // a frame reads the clock a dozen times at most

static int   s_nStepKind = STEP_END;    // the step open now; STEP_END for none
static int   s_nStepAction;
static DWORD s_dwStepKeys;
static DWORD s_adwReads[s_nMaxReads];
static int   s_nReads;
static BOOL  s_bBroken;                 // the game outgrew the room: this one is not kept

static BOOL  s_bStartDue;   // a game has started; its state is taken at its first step
static void  TakeStart();
static BOOL  s_bKeepDue;    // the game has ended (or its score grown) since it was last kept
static int   s_nKeptAtEnd;  // the score it was kept with at its end
static void  KeepSoFar();

static DWORD s_dwClock;     // the last tick the game read
static DWORD s_dwKeys;      // the keys the steps written so far leave held
static DWORD s_dwLast;      // the last tick the steps written so far read
static DWORD s_dwFrames;
static DWORD s_dwPlayMs;

// An open run of frames alike: every tick of each the same as its first. One bit a frame: its first
// tick base or base + 1 after the tick before, the base chosen when the run closes so that most
// frames fit. A frame that came otherwise, or that saw other keys, is an exception of the run: its
// index and what it changed.
static const DWORD s_nMaxRun = 8192;
static const int   s_nMaxKeyChanges = 4096;

static DWORD s_nRun;
static WORD  s_awRunDelta[s_nMaxRun];       // each frame's first tick after the tick before
static BYTE  s_abRunLate[s_nMaxRun];        // the read from which it came a millisecond later; 0: none
static int   s_nKeyChanges;
static DWORD s_adwKeysAt[s_nMaxKeyChanges];
static DWORD s_adwKeysTo[s_nMaxKeyChanges];

// The base that leaves the fewest exceptions: the lower of the two neighbouring deltas most seen.
static DWORD RunBase()
{
    static DWORD s_anCount[66];
    memset(s_anCount, 0, sizeof(s_anCount));
    for (DWORD i = 0; i < s_nRun; i++)
        s_anCount[s_awRunDelta[i] < 65 ? s_awRunDelta[i] : 65]++;
    DWORD dwBase = s_awRunDelta[0] < 65 ? s_awRunDelta[0] : 0;
    DWORD nBest = 0;
    for (DWORD d = 0; d < 65; d++) {
        DWORD n = s_anCount[d] + (d + 1 < 65 ? s_anCount[d + 1] : 0);
        if (n > nBest) {
            nBest = n;
            dwBase = d;
        }
    }
    return dwBase;
}

static void PutException(DWORD* pdwAt, DWORD dwIndex, DWORD dwValue)
{
    PutNumber(dwIndex - *pdwAt);
    PutNumber(dwValue);
    *pdwAt = dwIndex;
}

static void CloseRun()
{
    if (s_nRun == 0)
        return;
    DWORD dwBase = RunBase();
    DWORD nExceptions = (DWORD)s_nKeyChanges;
    for (DWORD i = 0; i < s_nRun; i++)
        nExceptions += (s_awRunDelta[i] != dwBase && s_awRunDelta[i] != dwBase + 1) + (s_abRunLate[i] != 0);
    s_cbAt = s_cbFile;
    PutByte(OP_RUN);
    PutNumber(s_nRun);
    PutNumber(dwBase);
    for (DWORD i = 0; i < s_nRun; i += 8) {
        BYTE b = 0;
        for (DWORD k = 0; k < 8 && i + k < s_nRun; k++)
            if (s_awRunDelta[i + k] == dwBase + 1)
                b |= (BYTE)(1u << k);
        PutByte(b);
    }
    PutNumber(nExceptions);
    // In the order of the frames; a frame's keys, then its first tick, then a later one.
    DWORD dwAt = 0;
    int nKey = 0;
    for (DWORD i = 0; i < s_nRun; i++) {
        if (nKey < s_nKeyChanges && s_adwKeysAt[nKey] == i) {
            PutException(&dwAt, i, s_adwKeysTo[nKey] << 2 | 1);
            nKey++;
        }
        if (s_awRunDelta[i] != dwBase && s_awRunDelta[i] != dwBase + 1)
            PutException(&dwAt, i, (DWORD)s_awRunDelta[i] << 2);
        if (s_abRunLate[i] != 0)
            PutException(&dwAt, i, (DWORD)s_abRunLate[i] << 2 | 2);
    }
    s_cbFile = s_cbAt;
    s_nRun = 0;
    s_nKeyChanges = 0;
}

static void AddToRun(DWORD dwDelta, int nLate, BOOL bNewKeys)
{
    if (s_nRun == s_nMaxRun || s_nKeyChanges == s_nMaxKeyChanges)
        CloseRun();
    if (bNewKeys) {
        s_adwKeysAt[s_nKeyChanges] = s_nRun;
        s_adwKeysTo[s_nKeyChanges] = s_dwStepKeys;
        s_nKeyChanges++;
    }
    s_abRunLate[s_nRun] = (BYTE)nLate;
    s_awRunDelta[s_nRun++] = (WORD)dwDelta;
}

// Where the file would end if the open run closed now, at the most it could take.
static DWORD RecordEnd()
{
    return s_nRun > 0 ? s_cbFile + 11 + (s_nRun + 7) / 8 + 5 + 16 * s_nRun + 8 * (DWORD)s_nKeyChanges : s_cbFile;
}

static void PutReads()
{
    PutNumber((DWORD)s_nReads);
    DWORD dwLast = s_dwLast;
    for (int i = 0; i < s_nReads; i++) {
        PutNumber(ZigZag(s_adwReads[i] - dwLast));
        dwLast = s_adwReads[i];
    }
}

// The open step into the file.
static void CommitStep()
{
    int nKind = s_nStepKind;
    s_nStepKind = STEP_END;
    if (nKind == STEP_END || s_bBroken)
        return;
    if (RecordEnd() + s_cbStepRoom > s_cbMaxFile - 4) {
        s_bBroken = TRUE;
        OutputDebugStringA("replay: this game outgrew the room for its replay; it is not kept\n");
        return;
    }

    if (nKind == STEP_FRAME) {
        s_dwFrames++;
        if (s_nReads > 0) {
            DWORD dwGap = s_adwReads[0] - s_dwLast;
            s_dwPlayMs += dwGap < s_dwMaxGapMs ? dwGap : s_dwMaxGapMs;
        }
        BOOL bNewKeys = s_dwStepKeys != s_dwKeys;
        s_dwKeys = s_dwStepKeys;
        // Alike: every tick as the first, or from one read on a millisecond later.
        BOOL bAlike = s_nReads > 0 && s_adwReads[0] - s_dwLast < 0x10000;
        int  nLate = 0;
        for (int i = 1; i < s_nReads && bAlike; i++) {
            if (nLate == 0 && s_adwReads[i] == s_adwReads[0] + 1)
                nLate = i;
            bAlike = s_adwReads[i] == s_adwReads[0] + (nLate != 0 ? 1 : 0);
        }
        if (bAlike) {
            AddToRun(s_adwReads[0] - s_dwLast, nLate, bNewKeys);
            s_dwLast = s_adwReads[s_nReads - 1];
            return;
        }
        if (bNewKeys) {
            CloseRun();
            s_cbAt = s_cbFile;
            PutByte(OP_KEYS);
            PutNumber(s_dwKeys);
            s_cbFile = s_cbAt;
        }
    }

    CloseRun();
    s_cbAt = s_cbFile;
    if (nKind == STEP_FRAME) {
        PutByte(OP_FRAME);
    } else if (nKind == STEP_PAUSED) {
        PutByte(OP_PAUSED);
    } else {
        PutByte(OP_PRESS);
        PutByte((BYTE)s_nStepAction);
    }
    PutReads();
    s_cbFile = s_cbAt;
    if (s_nReads > 0)
        s_dwLast = s_adwReads[s_nReads - 1];
}

DWORD ReadTicks()
{
    if (g_bPlayingBack)
        return PlayedTick();
    DWORD dwNow = GetTickCount();
    s_dwClock = dwNow;
    if (g_bRecording && s_nStepKind != STEP_END) {
        if (s_nReads < s_nMaxReads)
            s_adwReads[s_nReads++] = dwNow;
        else if (!s_bBroken) {
            s_bBroken = TRUE;
            OutputDebugStringA("replay: a step read the clock too often to keep; this game is not kept\n");
        }
    }
    return dwNow;
}

DWORD RecordHeldKeys(DWORD dwHeld)
{
    s_dwStepKeys = dwHeld & s_dwKeyMask;
    return dwHeld;
}

void BeginStep(int nKind, int nAction)
{
    if (s_bStartDue)
        TakeStart();
    if (!g_bRecording)
        return;
    CommitStep();
    if (s_bKeepDue)
        KeepSoFar();
    s_nStepKind = nKind;
    s_nStepAction = nAction;
    s_nReads = 0;
    s_dwStepKeys = s_dwKeys;
}

void StartRecording()
{
    if (!g_bPlayingBack)
        s_bStartDue = TRUE;
}

static void TakeStart()
{
    s_bStartDue = FALSE;
    BYTE* p = s_abFile;
    memcpy(p, s_szMagic, 8);
    p[8] = (BYTE)s_wFormat;
    p[9] = (BYTE)(s_wFormat >> 8);
    memset(p + 10, 0, s_cbVersion);
    size_t cchVersion = strlen(PLOMEK_VERSION);
    memcpy(p + 10, PLOMEK_VERSION, cchVersion < s_cbVersion ? cchVersion : s_cbVersion - 1);
    BYTE* pStart = p + 10 + s_cbVersion;
    for (int i = 0; i < s_nStartFields; i++) {
        DWORD dw;
        memcpy(&dw, s_apStart[i], 4);
        PutU32(pStart + 4 * i, dw);
    }
    PutU32(pStart + 4 * s_nStartFields, s_dwClock);
    // The size of the steps goes at s_cbHeader - 4 when the replay ends.
    s_cbFile = s_cbHeader;
    s_bComplete = FALSE;
    s_bBroken = FALSE;
    s_nStepKind = STEP_END;
    s_dwKeys = 0;
    s_dwLast = s_dwClock;
    s_dwFrames = 0;
    s_dwPlayMs = 0;
    s_nRun = 0;
    s_nKeyChanges = 0;
    s_bKeepDue = FALSE;
    s_nKeptAtEnd = 0;
    g_bRecording = TRUE;
}

static void PutResult(const REPLAYRESULT* pr)
{
    PutByte(OP_END);
    PutByte((BYTE)pr->nEnd);
    PutByte((BYTE)((pr->bGameOver ? 1 : 0) | (pr->bCleared ? 2 : 0)));
    PutNumber((DWORD)pr->nScore);
    PutNumber((DWORD)pr->nRows);
    PutNumber(pr->dwFrames);
    PutNumber(pr->dwPlayMs);
}

static void CurrentResult(REPLAYRESULT* pr, int nEnd, DWORD dwFrames, DWORD dwPlayMs)
{
    pr->nScore = g_nScore;
    pr->nRows = g_nRowsCleared;
    pr->nEnd = nEnd;
    pr->bGameOver = g_bGameOver;
    pr->bCleared = g_bCleared;
    pr->dwFrames = dwFrames;
    pr->dwPlayMs = dwPlayMs;
}

// The end after the steps written so far, the size in the header and the checksum: a whole file,
// of the size returned. The steps can go on from s_cbFile, over the end.
static DWORD SealSteps(int nEnd)
{
    REPLAYRESULT r;
    CurrentResult(&r, nEnd, s_dwFrames, s_dwPlayMs);
    s_cbAt = s_cbFile;
    PutResult(&r);
    PutU32(s_abFile + s_cbHeader - 4, s_cbAt - s_cbHeader);
    PutU32(s_abFile + s_cbAt, ReplayCrc32(s_abFile, s_cbAt));
    return s_cbAt + 4;
}

void EndRecording(int nEnd)
{
    if (s_bStartDue)
        TakeStart();
    if (!g_bRecording)
        return;
    // R ends the game before the step that saw it; Esc and closing the window after theirs.
    if (nEnd == END_NEWGAME)
        s_nStepKind = STEP_END;
    CommitStep();
    CloseRun();
    g_bRecording = FALSE;
    if (s_bBroken)
        return;
    s_cbFile = SealSteps(nEnd);
    s_bComplete = TRUE;
}

static DWORD s_cbResumeAt;   // where the steps of a suspended recording go on

BOOL SuspendRecording()
{
    if (s_bStartDue)
        TakeStart();
    if (!g_bRecording || s_bBroken)
        return FALSE;
    CommitStep();
    CloseRun();
    if (s_bBroken)
        return FALSE;
    s_cbResumeAt = s_cbFile;
    DWORD cbFile = SealSteps(END_SO_FAR);
    g_bRecording = FALSE;
    char szWhy[8];
    return LoadReplay(s_abFile, cbFile, szWhy, (int)sizeof(szWhy));
}

void ResumeRecording()
{
    s_cbFile = s_cbResumeAt;
    s_bComplete = FALSE;
    s_nStepKind = STEP_END;
    g_bRecording = TRUE;
}

const BYTE* RecordedReplay(DWORD* pcb)
{
    if (!s_bComplete || g_bRecording)
        return NULL;
    *pcb = s_cbFile;
    return s_abFile;
}

// --- Watching from the game ---

const int g_nWatchKey = 'V';
const int g_nWatchBestKey = 'B';

BOOL WatchKeyFree(int nKey)
{
    for (int i = 0; i < KEY_COUNT; i++)
        if (g_anKeys[i] == nKey)
            return FALSE;
    return TRUE;
}

// A game of no points leaves no replay, so it offers none: its frames stay as they always were.
BOOL CanWatchThisGame()
{
    return !g_bWatching && g_nScore > 0 && (g_bGameOver || g_bCleared || g_bPaused) && !g_bHelpShown &&
           WatchKeyFree(g_nWatchKey);
}

BOOL CanWatchBestGame()
{
    return !g_bWatching && g_nScoreCount > 0 && (g_bGameOver || g_bCleared) && !g_bHelpShown &&
           WatchKeyFree(g_nWatchBestKey);
}

// --- Kept files ---

// Beside the scores: the same folder, under the same rules.
static BOOL ReplaysFolder(char* szPath, BOOL bCreate)
{
    char szBase[MAX_PATH];
    if (!KeptFolder(CSIDL_LOCAL_APPDATA, bCreate, szBase, MAX_PATH - 48) ||
        !JoinPath(szBase, "replays", szPath, MAX_PATH - 40))
        return FALSE;
    if (bCreate && !CreateDirectoryA(szPath, NULL) && GetLastError() != ERROR_ALREADY_EXISTS)
        return FALSE;
    return TRUE;
}

// A best score's game is named by its score and day, which the table keeps: two games of the same
// score on one day share the file, the later one kept.
static BOOL BestName(char* szPath, BOOL bCreate, int nScore, const char* szDate)
{
    char szFolder[MAX_PATH], szName[40];
    if (!ReplaysFolder(szFolder, bCreate))
        return FALSE;
    snprintf(szName, sizeof(szName), "%d-%.10s.replay", nScore, szDate);
    return JoinPath(szFolder, szName, szPath, MAX_PATH);
}

// Written beside the file under a name of this process's own (as the scores are), then put in its
// place: a replay there is either the old one or the new, and a link or a FIFO in the way is not
// written through. One left by an earlier run of the same id goes first.
static BOOL WriteWhole(const char* szFile, const BYTE* pb, DWORD cb)
{
    char szTemp[MAX_PATH + 24];
    snprintf(szTemp, sizeof(szTemp), "%s.%lu.new", szFile, (unsigned long)GetCurrentProcessId());
    HANDLE hFile = CreateFileA(szTemp, GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
    if (hFile == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS && DeleteFileA(szTemp))
        hFile = CreateFileA(szTemp, GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
    if (hFile == INVALID_HANDLE_VALUE)
        return FALSE;
    DWORD cbDone = 0;
    BOOL bOk = WriteFile(hFile, pb, cb, &cbDone, NULL) && cbDone == cb;
    bOk = FlushFileBuffers(hFile) && bOk;
    bOk = CloseHandle(hFile) && bOk;
    if (bOk)
        bOk = MoveFileExA(szTemp, szFile, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!bOk)
        DeleteFileA(szTemp);
    return bOk;
}

// The names WriteWhole's temporary files are made from: "last.replay" and BestName's
// "<score>-<yyyy-mm-dd>.replay".
static BOOL IsReplayName(const char* szName, int cchName)
{
    if (cchName == 11 && strncmp(szName, "last.replay", 11) == 0)
        return TRUE;
    int n = 0;
    while (n < cchName && n < 10 && szName[n] >= '0' && szName[n] <= '9')
        n++;
    if (n == 0 || szName[0] == '0' || cchName != n + 1 + 10 + 7 || szName[n] != '-' ||
        strncmp(szName + n + 11, ".replay", 7) != 0)
        return FALSE;
    for (int i = 0; i < 10; i++) {
        const char c = szName[n + 1 + i];
        if ((i == 4 || i == 7) ? c != '-' : (c < '0' || c > '9'))
            return FALSE;
    }
    return TRUE;
}

static void KeepReplayBytes(const BYTE* pb, DWORD cb)
{
    // As with the scores, a game of no points leaves nothing behind: the last one kept stays.
    if (pb == NULL || s_dwFrames == 0 || g_nScore <= 0)
        return;
    char szFolder[MAX_PATH], szFile[MAX_PATH];
    if (!ReplaysFolder(szFolder, TRUE)) {
        OutputDebugStringA("replay: no folder to keep it in\n");
        return;
    }
    RemoveLeftovers(szFolder, IsReplayName);
    BOOL bOk = JoinPath(szFolder, "last.replay", szFile, MAX_PATH) && WriteWhole(szFile, pb, cb);
    if (bOk && g_bScoresKept && g_nGameRank >= 0 && g_nGameRank < g_nScoreCount &&
        BestName(szFile, TRUE, g_aScores[g_nGameRank].nScore, g_aScores[g_nGameRank].szDate))
        bOk = WriteWhole(szFile, pb, cb);
    if (!bOk)
        OutputDebugStringA("replay: this game's replay cannot be written\n");
}

void KeepReplay()
{
    DWORD cb = 0;
    const BYTE* pb = RecordedReplay(&cb);
    KeepReplayBytes(pb, cb);
}

// A game over or won is kept as it stands then too, so that its replay can be had (shared, say)
// from its end picture; when it is left it is kept again, with what came behind the picture.
void NoteGameEnded()
{
    if (g_bRecording && g_nScore > 0 && g_nScore != s_nKeptAtEnd)
        s_bKeepDue = TRUE;
}

static void KeepSoFar()
{
    s_bKeepDue = FALSE;
    s_nKeptAtEnd = g_nScore;
    if (s_bBroken)
        return;
    CloseRun();
    DWORD cbSteps = s_cbFile;
    KeepReplayBytes(s_abFile, SealSteps(END_SO_FAR));
    s_cbFile = cbSteps;
}

void ForgetReplay(int nScore, const char* szDate)
{
    // A table not kept (a replay watched or verified plays its game into it) owns no file here.
    if (!g_bScoresKept)
        return;
    // Another entry of the same score and day still stands on the file.
    for (int i = 0; i < g_nScoreCount; i++)
        if (g_aScores[i].nScore == nScore && strncmp(g_aScores[i].szDate, szDate, 10) == 0)
            return;
    char szFile[MAX_PATH];
    if (BestName(szFile, FALSE, nScore, szDate))
        DeleteFileA(szFile);
}

BOOL BestReplayPath(int nRank, char* szPath)
{
    if (nRank < 0 || nRank >= g_nScoreCount ||
        !BestName(szPath, FALSE, g_aScores[nRank].nScore, g_aScores[nRank].szDate))
        return FALSE;
    return GetFileAttributesA(szPath) != INVALID_FILE_ATTRIBUTES;
}

// --- Reading and playing back ---

static DWORD        s_adwStart[s_nStartFields + 1];
static REPLAYRESULT s_ended;      // what the file says the game came to

static READER s_play;             // over the steps
static int    s_nPlayKind;        // the step being played
static DWORD  s_nPlayReads;       // ticks left in it to read, for one written out
static BOOL   s_bPlayAlike;       // one of a run: every tick as its first, or one later from a read on
static DWORD  s_dwPlayFrom;       // the tick before it
static DWORD  s_dwPlayDelta;      // its first tick after that
static DWORD  s_nPlayLateAt;      // the read from which it is a millisecond later; 0: none
static DWORD  s_nPlayRead;        // its ticks read so far
static DWORD  s_nRunLeft;         // frames left in the run being played
static DWORD  s_nRunIndex;
static DWORD  s_dwPlayRunBase;
static DWORD  s_nExceptionsLeft;  // the run's exceptions not yet met
static DWORD  s_nExceptionAt;     // the frame of the next one
static DWORD  s_cbRunAt;          // its bits
static DWORD  s_dwPlayKeys;
static DWORD  s_dwPlayLast;
static DWORD  s_dwPlayedFrames;
static DWORD  s_dwPlayedMs;
static BOOL   s_bDiverged;
static BOOL   s_bInStep;          // a step is being played: the game's reads are the replay's
static BOOL   s_bHaveNext;        // the next step is found and waits to be played
static int    s_nNextKind;
static int    s_nNextAction;

static void Why(char* szWhy, int cchWhy, const char* szText)
{
    if (cchWhy > 0)
        snprintf(szWhy, (size_t)cchWhy, "%s", szText);
}

// Walks every step once without playing it: afterwards, playback cannot meet a malformed step.
static BOOL CheckSteps(READER* pr, REPLAYRESULT* pEnded, char* szWhy, int cchWhy)
{
    for (;;) {
        BYTE bOp = TakeByte(pr);
        if (pr->bBad)
            break;
        if (bOp == OP_END) {
            pEnded->nEnd = TakeByte(pr);
            BYTE bFlags = TakeByte(pr);
            pEnded->bGameOver = (bFlags & 1) != 0;
            pEnded->bCleared = (bFlags & 2) != 0;
            pEnded->nScore = (int)TakeNumber(pr);
            pEnded->nRows = (int)TakeNumber(pr);
            pEnded->dwFrames = TakeNumber(pr);
            pEnded->dwPlayMs = TakeNumber(pr);
            if (pr->bBad)
                break;
            if (pEnded->nEnd < END_NEWGAME || pEnded->nEnd > END_SO_FAR || bFlags > 3) {
                Why(szWhy, cchWhy, "its end is not one this game knows");
                return FALSE;
            }
            if (pr->cbAt != pr->cbEnd) {
                Why(szWhy, cchWhy, "it has steps past its end");
                return FALSE;
            }
            return TRUE;
        }
        if (bOp == OP_KEYS) {
            DWORD dwKeys = TakeNumber(pr);
            if (!pr->bBad && (dwKeys & ~s_dwKeyMask) != 0) {
                Why(szWhy, cchWhy, "it holds keys that no game can");
                return FALSE;
            }
        } else if (bOp == OP_FRAME || bOp == OP_PAUSED || bOp == OP_PRESS) {
            if (bOp == OP_PRESS) {
                BYTE bAction = TakeByte(pr);
                if (!pr->bBad && bAction != KEY_PAUSE && bAction != KEY_SOUND && bAction != PRESS_HELP) {
                    Why(szWhy, cchWhy, "it presses a key that no game can");
                    return FALSE;
                }
            }
            DWORD n = TakeNumber(pr);
            if (!pr->bBad && n > (DWORD)s_nMaxReads) {
                Why(szWhy, cchWhy, "a step reads the clock more often than a game can");
                return FALSE;
            }
            for (DWORD i = 0; i < n && !pr->bBad; i++)
                TakeNumber(pr);
        } else if (bOp == OP_RUN) {
            DWORD n = TakeNumber(pr);
            TakeNumber(pr);
            DWORD cbBits = (DWORD)(((unsigned long long)n + 7) / 8);
            if (!pr->bBad && (n == 0 || cbBits > pr->cbEnd - pr->cbAt))
                pr->bBad = TRUE;
            if (!pr->bBad)
                pr->cbAt += cbBits;
            // Each exception at a frame of the run, in order; a frame changes its keys at most once.
            DWORD nExceptions = TakeNumber(pr);
            unsigned long long nAt = 0;
            for (DWORD i = 0; i < nExceptions && !pr->bBad; i++) {
                nAt += TakeNumber(pr);
                DWORD dwValue = TakeNumber(pr);
                if (pr->bBad)
                    break;
                if (nAt >= n || (dwValue & 3) == 3 || ((dwValue & 3) == 2 && (dwValue >> 2) - 1 >= (DWORD)s_nMaxReads)) {
                    Why(szWhy, cchWhy, "a run of frames has an exception outside it");
                    return FALSE;
                }
                if ((dwValue & 3) == 1 && ((dwValue >> 2) & ~s_dwKeyMask) != 0) {
                    Why(szWhy, cchWhy, "it holds keys that no game can");
                    return FALSE;
                }
            }
        } else {
            Why(szWhy, cchWhy, "it holds a step this game does not know");
            return FALSE;
        }
    }
    Why(szWhy, cchWhy, "it is cut short");
    return FALSE;
}

BOOL LoadReplay(const BYTE* pb, DWORD cb, char* szWhy, int cchWhy)
{
    s_bComplete = FALSE;
    if (cb > s_cbMaxFile) {
        Why(szWhy, cchWhy, "it is far too large for a replay");
        return FALSE;
    }
    if (cb > 0 && memcmp(pb, s_szMagic, cb < 8 ? cb : 8) != 0) {
        Why(szWhy, cchWhy, "it is not a replay of plomek");
        return FALSE;
    }
    if (cb < 10) {
        Why(szWhy, cchWhy, "it is cut short");
        return FALSE;
    }
    WORD wFormat = (WORD)(pb[8] | pb[9] << 8);
    if (wFormat != s_wFormat) {
        char sz[96];
        snprintf(sz, sizeof(sz), "it is of replay format %u; this game reads format %u", (unsigned)wFormat,
                 (unsigned)s_wFormat);
        Why(szWhy, cchWhy, sz);
        return FALSE;
    }
    if (cb < s_cbHeader + 4) {
        Why(szWhy, cchWhy, "it is cut short");
        return FALSE;
    }
    DWORD cbBody = GetU32(pb + s_cbHeader - 4);
    if (cbBody > cb - s_cbHeader - 4) {
        Why(szWhy, cchWhy, "it is cut short");
        return FALSE;
    }
    if (cbBody < cb - s_cbHeader - 4) {
        Why(szWhy, cchWhy, "it has bytes past its end");
        return FALSE;
    }
    if (ReplayCrc32(pb, cb - 4) != GetU32(pb + cb - 4)) {
        Why(szWhy, cchWhy, "it is damaged (its checksum does not match)");
        return FALSE;
    }

    const BYTE* pStart = pb + 10 + s_cbVersion;
    DWORD adwStart[s_nStartFields + 1];
    for (int i = 0; i <= s_nStartFields; i++)
        adwStart[i] = GetU32(pStart + 4 * i);
    // What no game starts from: the shape table would be read out of its bounds, a delay be none.
    BOOL bArmedOk = TRUE;
    for (int i = START_ARMED; i < START_ARMED + 4; i++)
        bArmedOk = bArmedOk && adwStart[i] <= 1;
    if (adwStart[START_TYPE] < 1 || adwStart[START_TYPE] > 7 || adwStart[START_ROT] > 3 ||
        adwStart[START_NEXTTYPE] < 1 || adwStart[START_NEXTTYPE] > 7 || adwStart[START_NEXTROT] > 3 ||
        (int)adwStart[START_FALL] < 1 || (int)adwStart[START_MOVEDELAY] < 1 || (int)adwStart[START_TURNDELAY] < 1 ||
        adwStart[START_SOUND] > 1 || (int)adwStart[START_SCORE] < 0 || !bArmedOk) {
        Why(szWhy, cchWhy, "its start is not one a game can have");
        return FALSE;
    }

    READER r = {pb, s_cbHeader, s_cbHeader + cbBody, FALSE};
    REPLAYRESULT ended;
    if (!CheckSteps(&r, &ended, szWhy, cchWhy))
        return FALSE;

    if (pb != s_abFile)
        memcpy(s_abFile, pb, cb);
    s_cbFile = cb;
    memcpy(s_adwStart, adwStart, sizeof(s_adwStart));
    s_ended = ended;
    s_bComplete = TRUE;
    return TRUE;
}

BOOL ReadReplayFile(const char* szPath, char* szWhy, int cchWhy)
{
    HANDLE hFile = CreateFileA(szPath, GENERIC_READ, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (hFile == INVALID_HANDLE_VALUE) {
        Why(szWhy, cchWhy, "it cannot be opened");
        return FALSE;
    }
    DWORD dwHigh = 0;
    DWORD cbFile = GetFileSize(hFile, &dwHigh);
    BOOL bOk = FALSE;
    if (cbFile == INVALID_FILE_SIZE) {
        Why(szWhy, cchWhy, "it cannot be read");
    } else if (dwHigh != 0 || cbFile > s_cbMaxFile) {
        Why(szWhy, cchWhy, "it is far too large for a replay");
    } else {
        DWORD cbRead = 0;
        if (!ReadFile(hFile, s_abFile, cbFile, &cbRead, NULL) || cbRead != cbFile)
            Why(szWhy, cchWhy, "it cannot be read");
        else
            bOk = LoadReplay(s_abFile, cbRead, szWhy, cchWhy);
    }
    CloseHandle(hFile);
    return bOk;
}

void StartPlayback()
{
    ClearBoard();
    g_nRowsCleared = 0;
    g_bGameOver = FALSE;
    g_bCleared = FALSE;
    g_bBoardDirty = TRUE;
    g_bPaused = FALSE;
    g_bPauseShown = FALSE;
    g_bHelpShown = FALSE;
    for (int i = 0; i < s_nStartFields; i++)
        memcpy(s_apStart[i], &s_adwStart[i], 4);
    g_bRecording = FALSE;
    s_bStartDue = FALSE;
    s_bHaveNext = FALSE;

    s_play.pb = s_abFile;
    s_play.cbAt = s_cbHeader;
    s_play.cbEnd = s_cbFile - 4;
    s_play.bBad = FALSE;
    s_nPlayKind = STEP_END;
    s_nPlayReads = 0;
    s_bPlayAlike = FALSE;
    s_nRunLeft = 0;
    s_nExceptionsLeft = 0;
    s_dwPlayKeys = 0;
    s_dwPlayLast = s_adwStart[s_nStartFields];
    s_dwPlayedFrames = 0;
    s_dwPlayedMs = 0;
    s_bDiverged = FALSE;
    g_bPlayingBack = TRUE;
}

static DWORD PlayedTick()
{
    // Outside a step (a still frame drawn while watching is paused) the clock stands.
    if (!s_bInStep)
        return s_dwPlayLast;
    if (s_bPlayAlike) {
        BOOL bLate = s_nPlayLateAt != 0 && s_nPlayRead >= s_nPlayLateAt;
        s_nPlayRead++;
        s_dwPlayLast = s_dwPlayFrom + s_dwPlayDelta + (bLate ? 1 : 0);
        return s_dwPlayLast;
    }
    if (s_nPlayReads == 0) {
        s_bDiverged = TRUE;
        return s_dwPlayLast;
    }
    s_nPlayReads--;
    s_dwPlayLast += UnZigZag(TakeNumber(&s_play));
    return s_dwPlayLast;
}

DWORD PlayedHeldKeys()
{
    return s_dwPlayKeys;
}

// Moves to the next step: its kind, with its ticks ready to be read.
static int NextStep(int* pnAction)
{
    // Ticks the game did not read (a frame run ahead unseen draws no frame rate) still move the clock.
    while (s_nPlayReads > 0) {
        s_nPlayReads--;
        s_dwPlayLast += UnZigZag(TakeNumber(&s_play));
    }
    if (s_bPlayAlike)
        s_dwPlayLast = s_dwPlayFrom + s_dwPlayDelta + (s_nPlayLateAt != 0 ? 1 : 0);
    s_bPlayAlike = FALSE;

    if (s_nRunLeft > 0) {
        BOOL bOne = (s_abFile[s_cbRunAt + s_nRunIndex / 8] >> (s_nRunIndex % 8)) & 1;
        s_dwPlayDelta = s_dwPlayRunBase + (bOne ? 1 : 0);
        s_nPlayLateAt = 0;
        while (s_nExceptionsLeft > 0 && s_nExceptionAt == s_nRunIndex) {
            DWORD dwValue = TakeNumber(&s_play);
            if ((dwValue & 3) == 1)
                s_dwPlayKeys = dwValue >> 2;
            else if ((dwValue & 3) == 2)
                s_nPlayLateAt = dwValue >> 2;
            else
                s_dwPlayDelta = dwValue >> 2;
            if (--s_nExceptionsLeft > 0)
                s_nExceptionAt += TakeNumber(&s_play);
        }
        s_nRunIndex++;
        s_nRunLeft--;
        s_bPlayAlike = TRUE;
        s_dwPlayFrom = s_dwPlayLast;
        s_nPlayRead = 0;
        return STEP_FRAME;
    }
    for (;;) {
        BYTE bOp = TakeByte(&s_play);
        switch (bOp) {
        case OP_KEYS:
            s_dwPlayKeys = TakeNumber(&s_play);
            continue;
        case OP_RUN: {
            s_nRunLeft = TakeNumber(&s_play);
            s_dwPlayRunBase = TakeNumber(&s_play);
            s_cbRunAt = s_play.cbAt;
            s_play.cbAt += (s_nRunLeft + 7) / 8;
            s_nRunIndex = 0;
            s_nExceptionsLeft = TakeNumber(&s_play);
            if (s_nExceptionsLeft > 0)
                s_nExceptionAt = TakeNumber(&s_play);
            return NextStep(pnAction);
        }
        case OP_FRAME:
        case OP_PAUSED:
        case OP_PRESS:
            *pnAction = bOp == OP_PRESS ? TakeByte(&s_play) : 0;
            s_nPlayReads = TakeNumber(&s_play);
            return bOp == OP_FRAME ? STEP_FRAME : bOp == OP_PAUSED ? STEP_PAUSED : STEP_PRESS;
        default:
            // The end (checked when the replay was read): it stays the next step.
            if (!s_play.bBad)
                s_play.cbAt--;
            return STEP_END;
        }
    }
}

// The first tick of the step about to be played, without reading it.
static DWORD PeekFirstDelta()
{
    if (s_bPlayAlike)
        return s_dwPlayDelta;
    if (s_nPlayReads == 0)
        return 0;
    READER r = s_play;
    return UnZigZag(TakeNumber(&r));
}


static void PrepareNext()
{
    if (!s_bHaveNext) {
        s_nNextKind = NextStep(&s_nNextAction);
        s_bHaveNext = TRUE;
    }
}

DWORD NextStepMs()
{
    PrepareNext();
    if (s_nNextKind != STEP_FRAME)
        return s_dwPlayedMs;
    DWORD dwGap = PeekFirstDelta();
    return s_dwPlayedMs + (dwGap < s_dwMaxGapMs ? dwGap : s_dwMaxGapMs);
}

int PlayStep()
{
    PrepareNext();
    s_bHaveNext = FALSE;
    int nKind = s_nNextKind;
    s_bInStep = TRUE;
    switch (nKind) {
    case STEP_FRAME: {
        DWORD dwGap = PeekFirstDelta();
        s_dwPlayedMs += dwGap < s_dwMaxGapMs ? dwGap : s_dwMaxGapMs;
        s_dwPlayedFrames++;
        if (!PollKeyboard()) {
            g_bPlayingBack = FALSE;
            s_bInStep = FALSE;
            return STEP_END;
        }
        FrameStep();
        break;
    }
    case STEP_PAUSED:
        DrawPausedFrame();
        break;
    case STEP_PRESS:
        if (s_nNextAction == KEY_SOUND)
            ToggleSound();
        else if (s_nNextAction == PRESS_HELP)
            HandleHelpKey(VK_F1);
        else
            HandlePauseKey(VK_PAUSE);
        break;
    default:
        g_bPlayingBack = FALSE;
        break;
    }
    s_bInStep = FALSE;
    return nKind;
}

void EndedResult(REPLAYRESULT* pr)
{
    *pr = s_ended;
}

void PlayedResult(REPLAYRESULT* pr)
{
    CurrentResult(pr, s_ended.nEnd, s_dwPlayedFrames, s_dwPlayedMs);
}

DWORD PlaybackMs()
{
    return s_dwPlayedMs;
}

BOOL PlaybackDiverged()
{
    return s_bDiverged || s_play.bBad;
}

void FormatResult(const REPLAYRESULT* pr, char* szOut, int cch)
{
    static const char* const s_aszEnds[] = {"", "left by a new game", "left by Esc", "left by closing the window",
                                            "still in play"};
    const char* szEnd = pr->bCleared ? "won" : pr->bGameOver ? "game over" : s_aszEnds[pr->nEnd];
    DWORD dwSeconds = pr->dwPlayMs / 1000;
    snprintf(szOut, (size_t)cch, "score %d, rows %d, %s, %lu:%02lu.%lu of play (%lu frames)", pr->nScore,
             pr->nRows, szEnd, (unsigned long)(dwSeconds / 60), (unsigned long)(dwSeconds % 60),
             (unsigned long)(pr->dwPlayMs % 1000 / 100), (unsigned long)pr->dwFrames);
}
