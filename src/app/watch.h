#pragma once
#include <windows.h>

// Watching a replay: the game played back at its own pace (1x, 2x, 4x or 8x), REPLAY and its time
// beside the well, P pausing it, Esc leaving it. The game's own keys do not play into it.

// After watching: the program ends (--replay), the game goes on where it was (V), a new game (B).
enum { WATCH_EXIT, WATCH_RESUME, WATCH_NEWGAME };

void WatchThisGame();        // V: the game so far, then on where it was
void WatchBestGame();        // B: the game behind the best score, then a new game
BOOL StartWatching(int nAfter);   // the loaded replay, from its start
BOOL HandleWatchKey(int nKey);    // while watching; TRUE once the program should end
void WatchStep();                 // from the main loop while watching and active
