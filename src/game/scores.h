#pragma once
#include <windows.h>

// The ten best scores, best first, each with the day it was made.
struct SCOREENTRY {
    int  nScore;
    char szDate[11];   // YYYY-MM-DD
};

extern SCOREENTRY g_aScores[10];
extern int        g_nScoreCount;    // entries in use, 0..10
extern int        g_nGameRank;      // where this game's score stands in the table, -1 while it has none
extern BOOL       g_bScoresKept;    // the table may be written: its file was read or there was none

void LoadScores();
BOOL InsertScore(int nScore, const char* szDate);   // into the table alone; FALSE when it does not rank
void RecordScore();                                 // this game's score into the table and its file
void StartScoreEntry();                             // a new game: it has no place in the table yet
BOOL SaveScores();
BOOL ParseScores(const char* pText, DWORD cbText);  // the file's text into the table; FALSE if it is not one
// The table the file holds now (pFile) with what this run changed since its base (the file as this
// run last read or wrote it) made again on it: into g_aScores, g_nGameRank following this game.
void MergeScores(const SCOREENTRY* pBase, int nBase, const SCOREENTRY* pFile, int nFile);
