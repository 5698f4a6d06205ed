#pragma once
#include <windows.h>

// The four cells of a piece as offsets from its pivot cell, in the order they are tested;
// NULL for a type outside 1..7 or a rotation outside 0..3.
const POINT* PieceCells(int type, int rot);

BOOL PieceFits(int x, int y, int type, int rot);
void StampPiece(int x, int y, int type, int rot);
