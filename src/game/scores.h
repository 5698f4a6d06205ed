#pragma once
#include <windows.h>

// The ten best scores, best first, each with the day it was made, who made it and the game's
// figures. A table of the first version kept neither: its entries have no name and -1 figures.
struct SCOREENTRY {
    int  nScore;
    char szDate[11];   // YYYY-MM-DD
    char szName[49];   // at most 12 characters, as given; empty for none
    int  nRows;        // rows cleared
    int  nPieces;      // pieces that came to rest
    int  nSeconds;     // length of play, pauses left out
};

extern char g_szPlayerName[49];   // the name this run's scores go under

extern SCOREENTRY g_aScores[10];
extern int        g_nScoreCount;    // entries in use, 0..10
extern int        g_nGameRank;      // where this game's score stands in the table, -1 while it has none
extern BOOL       g_bScoresKept;    // the table may be written: its file was read or there was none

void LoadScores();
BOOL InsertScore(int nScore, const char* szDate);   // into the table alone; FALSE when it does not rank
BOOL InsertEntry(const SCOREENTRY& entry);          // the same, with its name and figures
void RecordScore();                                 // this game's score into the table and its file
void StartScoreEntry();                             // a new game: it has no place in the table yet
BOOL SaveScores();
BOOL ParseScores(const char* pText, DWORD cbText);  // the file's text into the table; FALSE if it is not one
// The table the file holds now (pFile) with what this run changed since its base (the file as this
// run last read or wrote it) made again on it: into g_aScores, g_nGameRank following this game.
void MergeScores(const SCOREENTRY* pBase, int nBase, const SCOREENTRY* pFile, int nFile);

// A name as scores keep it: control characters left out, spaces at either end trimmed, cut to 12
// characters (a UTF-8 sequence counting as one).
void SetPlayerName(const char* szName);
// The name in the font's characters: each character it has no glyph for shows as '?'.
void NameForScreen(const char* szName, char* szOut, int cchOut);
