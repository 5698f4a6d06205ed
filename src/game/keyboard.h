#pragma once
#include <windows.h>

// Key-repeat gates: an action is armed on the first call that sees its key, then acts once its
// delay has passed.
extern BOOL  g_bRightArmed;
extern BOOL  g_bLeftArmed;
extern BOOL  g_bUpArmed;
extern BOOL  g_bTurnArmed;
extern DWORD g_dwRightTick;
extern DWORD g_dwLeftTick;
extern DWORD g_dwUpTick;
extern DWORD g_dwTurnTick;

// The keys of the actions, in the order one call handles them, then those that act on a press
// (pause, sound); [keys] in the settings may change them. The keypad's arrows and the Pause key
// always keep their meaning.
enum {
    KEY_SLOWER, KEY_FASTER, KEY_NEWGAME, KEY_RIGHT, KEY_LEFT, KEY_UP, KEY_TURN, KEY_TURNBACK, KEY_QUIT,
    KEY_PAUSE, KEY_SOUND, KEY_COUNT
};
extern int g_anKeys[KEY_COUNT];
extern int g_nKeyIgnored;   // a key that closed the help card: not seen until it is let go

BOOL PollKeyboard();
void StartNewGame();   // R's way: the game left kept, a new one laid out (its recording not yet begun)
void QuitGame();   // Esc's way out: the score kept, the display given back
void CloseGame(int nEnd);  // every way out: the game ended as nEnd, kept, the display given back
