// Picture scaling for font generation: a fixed-point bilinear filter for mild scaling, an
// averaging box filter for strong reduction, the colour bleed under transparent pixels, and
// white bitmaps from 8-bit glyph coverage.
#pragma once

#include <stdint.h>

#include "kalde/resources.h"

// Replaces the target's pixels with the source scaled to width x height (1..65534 each) and
// gives it the source's has_alpha. Bleeds the colours under the source's transparent pixels
// first (the source changes) and the target's afterwards.
bool KDI_CreateImageResized(Bitmap* target, Bitmap* source, int32_t width, int32_t height);

// Gives every fully transparent pixel of a bitmap with alpha the colour of an opaque neighbour
// (above, right, below, left: the last opaque one wins), so filtering does not pull in black.
// Returns the number of pixels changed.
int32_t BleedEdgeColours(Bitmap* bitmap);

// One byte of coverage per pixel, as a rasteriser delivers it. `pitch` is the distance between
// rows in bytes; 0 means `width`.
struct CoverageImage {
  int32_t rows;
  int32_t width;
  int32_t pitch;
  const uint8_t* buffer;
};

// Gives the target a white picture of the coverage's size whose alpha is coverage x 1.5 (at most
// 255). False for missing arguments or an empty coverage image.
bool BitmapFromCoverage(const CoverageImage* coverage, Bitmap* target);
