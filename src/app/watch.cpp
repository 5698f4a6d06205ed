#include "app/watch.h"

#include <stdio.h>
#include <string.h>

#include <mmsystem.h>

#include "display/display.h"
#include "game/game.h"
#include "game/keyboard.h"
#include "game/pause.h"
#include "game/replay.h"
#include "game/scores.h"
#include "game/sound.h"
#include "render/frame.h"

static int   s_nAfter;
static BOOL  s_bEnded;          // played to its end: its last frame stays
static BOOL  s_bStillShown;     // the still frame (paused or ended) is on the screen
static DWORD s_dwRealAt;        // the real tick and the game time the pace is counted from
static DWORD s_dwGameAt;

// The table as it stood: a game watched goes into it as it did when played, and out again after.
static SCOREENTRY s_aScoresBefore[10];
static int        s_nScoreCountBefore;
static int        s_nRankBefore;
static BOOL       s_bKeptBefore;
static char       s_szPlayerBefore[sizeof(g_szPlayerName)];

static void CountPaceFromNow()
{
    s_dwRealAt = GetTickCount();
    s_dwGameAt = PlaybackMs();
    s_bStillShown = FALSE;
}

BOOL StartWatching(int nAfter)
{
    memcpy(s_aScoresBefore, g_aScores, sizeof(s_aScoresBefore));
    s_nScoreCountBefore = g_nScoreCount;
    s_nRankBefore = g_nGameRank;
    s_bKeptBefore = g_bScoresKept;
    memcpy(s_szPlayerBefore, g_szPlayerName, sizeof(s_szPlayerBefore));
    // Nothing a replay's game does is kept. Its own score, if the table has it, goes in again as
    // the game ends, marked as this game's.
    g_bScoresKept = FALSE;
    REPLAYRESULT ended;
    EndedResult(&ended);
    for (int i = 0; i < g_nScoreCount; i++) {
        if (g_aScores[i].nScore == ended.nScore) {
            memcpy(g_szPlayerName, g_aScores[i].szName, sizeof(g_szPlayerName));
            memmove(g_aScores + i, g_aScores + i + 1, sizeof(g_aScores[0]) * (size_t)(g_nScoreCount - i - 1));
            g_nScoreCount--;
            break;
        }
    }
    StartScoreEntry();
    s_nAfter = nAfter;
    s_bEnded = FALSE;
    g_bWatchPaused = FALSE;
    g_nWatchSpeed = 1;
    PlaySoundA(NULL, NULL, 0);
    StartPlayback();
    g_bWatching = TRUE;
    CountPaceFromNow();
    return TRUE;
}

static void RestoreTable()
{
    memcpy(g_aScores, s_aScoresBefore, sizeof(s_aScoresBefore));
    g_nScoreCount = s_nScoreCountBefore;
    g_nGameRank = s_nRankBefore;
    g_bScoresKept = s_bKeptBefore;
    memcpy(g_szPlayerName, s_szPlayerBefore, sizeof(g_szPlayerName));
}

// A new game after the best one, as R gives on a paused game: played at once. A replay left
// paused (by B on a paused end picture) would otherwise start it paused, which its own replay,
// starting unpaused, could not give back.
static void BeginNewGame()
{
    RestoreSurfaces();
    RestartGame();
    if (g_bPaused)
        ResumeGame();
    StartScoreEntry();
    StartRecording();
}

// Back to the game: the rest of the replay run unseen, so that the game stands where it stood.
static void StopWatching()
{
    g_bReplayShown = FALSE;
    while (g_bPlayingBack && PlayStep() != STEP_END) {
    }
    g_bReplayShown = TRUE;
    g_bWatching = FALSE;
    g_bWatchPaused = FALSE;
    RestoreTable();
    g_bBoardDirty = TRUE;
    g_bPauseShown = FALSE;
    // The keys pressed while watching were the watcher's: the keyboard state forgets their taps,
    // and Esc, which stopped it, is not taken for the game's own while it is still held.
    BYTE abKeys[256];
    GetKeyboardState(abKeys);
    g_nKeyIgnored = VK_ESCAPE;
    if (s_nAfter == WATCH_RESUME)
        ResumeRecording();
    else
        BeginNewGame();
}

void WatchThisGame()
{
    if (!CanWatchThisGame() || !g_bRecording)
        return;
    if (!SuspendRecording()) {
        OutputDebugStringA("replay: this game cannot be watched: it outgrew the room for its replay\n");
        return;
    }
    StartWatching(WATCH_RESUME);
}

void WatchBestGame()
{
    if (!CanWatchBestGame())
        return;
    // This game ends here, as with R, so that its own replay is kept before another is read.
    EndRecording(END_NEWGAME);
    RecordScore();
    KeepReplay();
    char szPath[MAX_PATH], szWhy[160];
    if (!BestReplayPath(0, szPath) || !ReadReplayFile(szPath, szWhy, (int)sizeof(szWhy))) {
        OutputDebugStringA("replay: the best score's game is not kept\n");
        // Nothing to watch: a new game, as R gives.
        BeginNewGame();
        return;
    }
    StartWatching(WATCH_NEWGAME);
}

BOOL HandleWatchKey(int nKey)
{
    if (nKey == VK_ESCAPE) {
        if (s_nAfter == WATCH_EXIT) {
            g_bWatching = FALSE;
            g_pDirectDraw->RestoreDisplayMode();
            ReleaseDisplay();
            return TRUE;
        }
        StopWatching();
        return FALSE;
    }
    if (s_bEnded) {
        if (nKey == g_nWatchKey) {
            // Once more from the start: the replay is still in memory.
            RestoreTable();
            StartWatching(s_nAfter);
        }
        return FALSE;
    }
    if (nKey == 'P' || nKey == VK_PAUSE) {
        g_bWatchPaused = !g_bWatchPaused;
        CountPaceFromNow();
    } else if (nKey == VK_RIGHT && g_nWatchSpeed < 8) {
        g_nWatchSpeed *= 2;
        CountPaceFromNow();
    } else if (nKey == VK_LEFT && g_nWatchSpeed > 1) {
        g_nWatchSpeed /= 2;
        CountPaceFromNow();
    }
    return FALSE;
}

void WatchStep()
{
    if (s_bEnded || g_bWatchPaused) {
        if (!s_bStillShown) {
            DrawStillFrame(s_bEnded);
            s_bStillShown = TRUE;
        }
        WaitMessage();
        return;
    }
    DWORD dwTarget = s_dwGameAt + (GetTickCount() - s_dwRealAt) * (DWORD)g_nWatchSpeed;
    DWORD dwNext = NextStepMs();
    if ((int)(dwNext - dwTarget) > 0) {
        // Early: the picture as it stands once more, which waits for the display as a frame does.
        DrawStillFrame(FALSE);
        return;
    }
    // Steps due together run unseen, all but those within the frame the screen shows now.
    g_bReplayShown = (int)(dwNext + 16 - dwTarget) > 0;
    int nKind = PlayStep();
    g_bReplayShown = TRUE;
    if (nKind == STEP_END) {
        s_bEnded = TRUE;
        s_bStillShown = FALSE;
    }
}
