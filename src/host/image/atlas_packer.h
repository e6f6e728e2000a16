// Shelf packing of many small bitmaps into one power-of-two atlas (sequence frames, font glyphs).
#pragma once

#include <stdint.h>

#include "kalde/resources.h"

// Sets the atlas record up anew (its old heap name and pixels freed; an empty name, NO_PADDING,
// its lock kept; has_alpha, as the gaps are transparent) and packs the bitmaps
// into it in order, on shelves as tall as the tallest bitmap with a two-pixel gap, choosing the
// smallest (then squarest) size from 32x32 to 2048x2048. Each bitmap's u0/v0/u1/v1 get its place.
// False when there is nothing to pack. When the bitmaps fit no atlas up to 2048x2048 the set
// cannot be delivered consistently: a popup, then the process ends with exit code 1.
bool KDI_PackBitmaps(Bitmap* atlas, Bitmap** bitmaps, int32_t count);
// The same for sets that come from outside files (font glyphs): bitmaps that fit no atlas are a
// popup and a false result, never the end of the process.
bool KDI_TryPackBitmaps(Bitmap* atlas, Bitmap** bitmaps, int32_t count);
