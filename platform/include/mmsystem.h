// plomek's own stand-in for the multimedia call the game makes: PlaySoundA, with the ways of naming
// a sound that the game uses. Flag values are ours; the game only passes the names.
#pragma once

#include <windows.h>

#define SND_SYNC      0x0000  // returns once the sound has played
#define SND_ASYNC     0x0001  // returns at once; the sound plays on
#define SND_NODEFAULT 0x0002  // a sound that cannot be played is silence, not the system's default
#define SND_MEMORY    0x0004  // pszSound points to a whole WAV file in memory
#define SND_FILENAME  0x0100  // pszSound names a WAV file

extern "C" {

// Plays a PCM WAV in place of the sound playing now; a null pszSound stops it. FALSE when the
// sound cannot be found, read or played.
BOOL WINAPI PlaySoundA(LPCSTR pszSound, HMODULE hmod, DWORD fdwSound);

}  // extern "C"
