#pragma once
#include <windows.h>

extern int   g_nStartX;          // pivot pixel at which every piece enters
extern int   g_nStartY;
extern int   g_nPieceX;          // pivot pixel of the current piece
extern int   g_nPieceY;
extern int   g_nPieceType;       // 1..7
extern int   g_nPieceRot;        // 0..3
extern int   g_nNextType;        // -1 until the first spawn
extern int   g_nNextRot;
extern int   g_nFallInterval;    // ms; a fall step is due when more than this has passed
extern int   g_nFallCount;       // fall steps since the last speed-up
extern DWORD g_dwLastFall;
extern DWORD g_dwRandom;         // subtracted from the tick when a piece is chosen
extern DWORD g_dwLastSpawn;
extern int   g_nScore;
extern BOOL  g_bGameOver;        // a new piece did not fit where pieces enter
extern BOOL  g_bCleared;         // won: the score has passed 100000000
extern BOOL  g_bBoardDirty;      // the cached board picture must be rebuilt
extern int   g_nRowsCleared;     // this game's figures, as its best score keeps them; they stop
extern int   g_nPiecesPlaced;    // counting when the game ends
extern DWORD g_dwGameStart;      // tick at which this game began, moved on by its pauses
extern DWORD g_dwGameLength;     // ms the game lasted, once it has ended
extern int   g_nMoveDelay;       // ms between repeated sideways and upward moves
extern int   g_nTurnDelay;       // ms between repeated turns

void ChoosePiece(DWORD dwTick, int* pnType, int* pnRot);
void SpawnPiece();
void InitGame();
void RestartGame();
void AdvanceGame();
void AddScore(int nPoints);
DWORD GameLength();               // ms of play so far, pauses left out
