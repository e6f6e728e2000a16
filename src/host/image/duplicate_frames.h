// Finding frames of a sequence that repeat an earlier one, so each picture is packed only once.
#pragma once

#include "kalde/resources.h"

// Per-byte tolerance for frames that count as the same picture.
constexpr float kDuplicateFrameTolerance = 3.0f / 255.0f;

// True when both bitmaps have pixels of the same size and no byte differs by more than the
// tolerance (in units of 1/255.5); a tolerance of 1 or more accepts any two pictures of one size.
bool BitmapPixelsMatch(const Bitmap* a, const Bitmap* b, float tolerance);

// Marks frames that match an earlier frame (same_as). Every marked frame points at a frame that
// is itself unmarked, so a chain of near-duplicates ends at a frame that gets packed.
void RemoveDuplicateFrames(Bitmap* sequence);
