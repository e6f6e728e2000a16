// Automatic kerning of LATIN-1 fonts from the glyph shapes: how close the solid pixels of two
// glyphs may come when the second follows the first.
#include <algorithm>
#include <cstdlib>

#include "data/data_source.h"
#include "font/font_generation.h"
#include "font/font_records.h"
#include "kalde/log_level.h"

namespace {

// Pixels the kerning pass has read since the start (the benchmark's measure of its scan).
uint64_t g_pixels_visited = 0;

bool HasImage(const Glyph& glyph) {
  return glyph.bitmap.pixels && glyph.bitmap.width > 0 && glyph.bitmap.height > 0;
}

bool Solid(uint32_t pixel, float threshold) { return float(pixel >> 24) / 255.0f >= threshold; }

// Columns before the first solid pixel of a glyph row, scanning from one edge; cap when the row
// lies outside the glyph or holds no solid pixel.
int32_t EdgeGap(const Glyph& glyph, int32_t y, bool from_right, int32_t cap, float threshold) {
  int32_t row = y - glyph.offset_y;
  if (row < 0 || row >= glyph.bitmap.height) return cap;
  int32_t width = glyph.bitmap.width;
  const uint32_t* pixels = glyph.bitmap.pixels + size_t(row) * size_t(width);
  // Gaps at or beyond cap change nothing, so the scan stops there.
  for (int32_t gap = 0; gap < width && gap < cap; ++gap) {
    ++g_pixels_visited;
    if (Solid(pixels[from_right ? width - 1 - gap : gap], threshold)) return gap;
  }
  return cap;
}

// Byte values of characters that never kern: space, hyphen and underscore.
bool NeverKerns(int32_t index) { return index == 32 || index == 45 || index == 95; }

}  // namespace

uint64_t KDI_KernPixelsVisited() { return g_pixels_visited; }

int32_t KernDistance(const Font* font, int32_t left, int32_t right, float threshold) {
  const Glyph& a = font->glyphs[left];
  const Glyph& b = font->glyphs[right];
  if (!HasImage(a) || !HasImage(b)) return 0;
  int32_t top = std::min(a.offset_y, b.offset_y);
  int32_t cap = std::min(a.bitmap.width, b.bitmap.width) - 1;
  int32_t best = cap;
  int32_t rows = std::max(a.bitmap.height, b.bitmap.height);
  for (int32_t r = 0; r < rows && best > 0; ++r) {
    int32_t y = top + r;
    int32_t gap = EdgeGap(a, y, true, cap, threshold);
    if (gap >= best) continue;
    best = std::min(best, gap + EdgeGap(b, y, false, cap, threshold));
  }
  return -best;
}

void KDI_DetermineKernPairs(const FontSources* sources, Font* font, int32_t padding, float threshold) {
  if (!font || !font->glyphs) return;
  for (int32_t i = 0; i < font->glyph_count; ++i) {
    for (int32_t j = 0; j < font->glyph_count; ++j) {
      int32_t d = NeverKerns(i) || NeverKerns(j) ? 0 : KernDistance(font, i, j, threshold);
      if (std::abs(d + padding) > 120)
        KDI_DataReport(sources->registry->source, KD_LOG_WARNING, true,
                       "Sanity check fail: KDI_DetermineKernPairs for chars #%d and #%d has too large padding (%d) "
                       "and kern_padding (%d) total. Total needs to fit into 8-bit signed int in selected mft "
                       "format!\n",
                       i, j, d, padding);
      if (KDI_OwnsKerningRow(font, &font->glyphs[j])) font->glyphs[j].kern[i] = int8_t(d + padding);
    }
  }
}
