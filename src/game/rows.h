/*
 * Declares the step that removes full rows and scores them.
 */
#pragma once
#include <windows.h>

void ClearFullRows();
