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

extern BOOL  g_bSoundOn;            // M turns the effects off and on
extern BOOL  g_bSoundNoticeShown;   // "SOUND OFF" or "SOUND ON" is on screen for a second
extern DWORD g_dwSoundNoticeTick;   // tick at which M was pressed

void LoadSounds();
void PlayEffect(int nSound);
void PlayRowsCleared(int nRows);
void ToggleSound();
