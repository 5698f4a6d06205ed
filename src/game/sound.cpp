#include "game/sound.h"

#include "game/game.h"
#include "game/replay.h"

BOOL  g_bSoundOn = TRUE;
BOOL  g_bSoundNoticeShown;
DWORD g_dwSoundNoticeTick;

static const char* const s_aszSoundFiles[SOUND_COUNT] = {
    "move.wav",  "turn.wav",  "push.wav",     "rest.wav", "rows1.wav",  "rows2.wav",
    "rows3.wav", "rows4.wav", "gameover.wav", "win.wav",  "pause.wav", "resume.wav",
};

// Read once at start-up and kept for the whole run: PlaySoundA plays from memory while the game
// goes on, so nothing is read from disk during play.
static BYTE  s_abSounds[1024 * 1024];
static DWORD s_adwOffset[SOUND_COUNT];
static DWORD s_adwSize[SOUND_COUNT];

// The whole file, or 0 when it is missing, unreadable or larger than the room left.
static DWORD ReadSoundFile(const char* szName, BYTE* pbInto, DWORD cbRoom)
{
    HFILE fh = _lopen(szName, OF_READ);
    if (fh == HFILE_ERROR)
        return 0;
    DWORD cb = 0;
    for (;;) {
        UINT cbWant = cbRoom - cb < 65536 ? (UINT)(cbRoom - cb) : 65536;
        if (cbWant == 0) {
            // The room is full: the file must end here to count.
            BYTE bMore;
            if (_lread(fh, &bMore, 1) != 0) {
                OutputDebugStringA("sound file too large\n");
                cb = 0;
            }
            break;
        }
        UINT cbRead = _lread(fh, pbInto + cb, cbWant);
        if (cbRead == (UINT)HFILE_ERROR) {
            cb = 0;
            break;
        }
        cb += cbRead;
        if (cbRead < cbWant)
            break;
    }
    _lclose(fh);
    return cb;
}

// A missing file leaves its effect silent; the game itself needs none of them.
void LoadSounds()
{
    DWORD cbUsed = 0;
    for (int i = 0; i < SOUND_COUNT; i++) {
        s_adwOffset[i] = cbUsed;
        s_adwSize[i] = ReadSoundFile(s_aszSoundFiles[i], s_abSounds + cbUsed, sizeof(s_abSounds) - cbUsed);
        // Each file starts on an even byte, as a WAV file's fields expect.
        cbUsed += (s_adwSize[i] + 1) & ~1u;
    }
}

void PlayEffect(int nSound)
{
    if (nSound < 0 || nSound >= SOUND_COUNT || !g_bSoundOn || s_adwSize[nSound] == 0)
        return;
    // Behind an end picture the game runs on unseen and unheard, so the ending's tune plays out.
    if (nSound < SOUND_GAMEOVER && (g_bGameOver || g_bCleared))
        return;
    if (nSound == SOUND_GAMEOVER && g_bCleared)
        return;
    PlaySoundA((LPCSTR)(s_abSounds + s_adwOffset[nSound]), NULL, SND_MEMORY | SND_ASYNC | SND_NODEFAULT);
}

void PlayRowsCleared(int nRows)
{
    if (nRows > 0)
        PlayEffect(SOUND_ROWS1 + (nRows < 4 ? nRows : 4) - 1);
}

void ToggleSound()
{
    g_bSoundOn = !g_bSoundOn;
    g_bSoundNoticeShown = TRUE;
    g_dwSoundNoticeTick = ReadTicks();
    // Turned off, the sound heard now stops too.
    if (!g_bSoundOn)
        PlaySoundA(NULL, NULL, 0);
}
