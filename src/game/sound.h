#pragma once
#include <windows.h>
#include <mmsystem.h>

// The effects, each from its own WAV file beside the pictures.
enum {
    SOUND_MOVE,
    SOUND_TURN,
    SOUND_PUSH,
    SOUND_REST,
    SOUND_ROWS1,  // SOUND_ROWS1 + n - 1 for n rows
    SOUND_ROWS2,
    SOUND_ROWS3,
    SOUND_ROWS4,
    SOUND_GAMEOVER,
    SOUND_WIN,
    SOUND_PAUSE,
    SOUND_RESUME,
    SOUND_COUNT
};

extern BOOL g_bSoundOn;  // M turns the effects off and on

void LoadSounds();
void PlayEffect(int nSound);
void PlayRowsCleared(int nRows);
void ToggleSound();
