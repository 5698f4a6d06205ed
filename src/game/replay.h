#pragma once
#include <windows.h>

// Every game is kept as a replay while it is played: the state it started from, and for each step
// of the main loop what the game read in it (the clock, the keys held, a key press it acted on).
// Played back, the same game code reads the replay instead and gives every frame again.
// The file's layout is in docs/design.md.

// What one step of the main loop was.
enum { STEP_END, STEP_FRAME, STEP_PAUSED, STEP_PRESS };

// A press of the help card's key, beside the actions' own (KEY_PAUSE, KEY_SOUND).
enum { PRESS_HELP = 32 };

// How a replay ends: the game left by R, by Esc, by closing the window; or, held in memory only,
// the game so far, to be watched and then played on.
enum { END_NEWGAME = 1, END_QUIT, END_CLOSED, END_SO_FAR };

extern BOOL g_bRecording;      // the game in play is being kept
extern BOOL g_bPlayingBack;    // the game reads a replay instead of the clock and the keyboard
extern BOOL g_bReplayShown;    // each step played back is drawn and shown (FALSE: run ahead unseen)
extern BOOL g_bWatching;       // a replay is watched: REPLAY and its time are drawn beside the well
extern int  g_nWatchSpeed;     // 1, 2, 4 or 8
extern BOOL g_bWatchPaused;

// What a replay gives in the end: the same figures whether recorded or played back.
struct REPLAYRESULT {
    int   nScore;
    int   nRows;
    int   nEnd;          // END_*
    BOOL  bGameOver;
    BOOL  bCleared;
    DWORD dwFrames;      // frame steps
    DWORD dwPlayMs;      // time the game ran, pauses not counted
};

DWORD ReadTicks();                   // GetTickCount as the game sees it: recorded, or played back
DWORD RecordHeldKeys(DWORD dwHeld);  // the actions held this step (1 << KEY_x), kept
DWORD PlayedHeldKeys();              // the same, from the replay

void BeginStep(int nKind, int nAction);   // a step of the main loop starts (recording only)
void StartRecording();                    // a game starts: its state is the replay's start
void EndRecording(int nEnd);              // the game is left: the replay is complete and kept
BOOL SuspendRecording();                  // the game so far made a whole replay, loaded to be played
void ResumeRecording();                   // played back to its end: the game goes on being recorded

// Replays kept beside the scores, in replays\: the last game, and the game behind each best score.
void KeepReplay();                                 // the game just ended; after RecordScore
void NoteGameEnded();                              // over or won: kept as it stands, at the next step
void ForgetReplay(int nScore, const char* szDate); // a score has left the table
BOOL BestReplayPath(int nRank, char* szPath);      // the file of a best score's game, if kept

// Replays held in memory, as bytes of the file.
const BYTE* RecordedReplay(DWORD* pcb);   // the last game recorded, once ended; NULL before
BOOL  LoadReplay(const BYTE* pb, DWORD cb, char* szWhy, int cchWhy);  // checked whole, then ready
BOOL  ReadReplayFile(const char* szPath, char* szWhy, int cchWhy);
void  StartPlayback();                    // the loaded replay's start state into the game
int   PlayStep();                         // one step through the game; STEP_END once it is over
void  EndedResult(REPLAYRESULT* pr);      // what the replay says it came to
void  PlayedResult(REPLAYRESULT* pr);     // what the game came to, played back
DWORD PlaybackMs();                       // game time played back so far
DWORD NextStepMs();                       // game time at which the next step comes
BOOL  PlaybackDiverged();                 // the game read what the replay does not hold

// The keys that watch a replay from the game: V this game (on the end pictures and paused), B the
// best score's game (on the end pictures). A key an action has taken does that action instead.
extern const int g_nWatchKey;
extern const int g_nWatchBestKey;
BOOL WatchKeyFree(int nKey);
BOOL CanWatchThisGame();   // its key is said on screen then
BOOL CanWatchBestGame();

DWORD ReplayCrc32(const BYTE* pb, DWORD cb);
void  FormatResult(const REPLAYRESULT* pr, char* szOut, int cch);
