// Shared by the guide's examples: the engine's operations, kept where every file can reach them.
// life.cpp sets it up as a game would.
#pragma once

#include <kalde/kalde.h>
#include <kalde/input_codes.h>

extern KdTable* kd;
