// A KdArray of owned texts (char* items), grown by the engine's rule: room for 32 at the first
// insertion, then the larger of twice the capacity and count + 1.
#pragma once

#include <stdint.h>

#include "kalde/engine_core.h"

// Inserts a copy of text at index (0 to count); false when memory runs out.
bool KDI_StringArrayInsert(KdArray& array, int32_t index, const char* text);
// Frees the text at index and closes the gap, keeping the order of the others.
void KDI_StringArrayRemove(KdArray& array, int32_t index);
// Index of the first text equal to text (exact comparison), or -1.
int32_t KDI_StringArrayFind(const KdArray& array, const char* text);
const char* KDI_StringArrayAt(const KdArray& array, int32_t index);
// Frees every text and the storage; the array is empty afterwards.
void KDI_StringArrayClear(KdArray& array);
