// Glyphs cut from a picture in which they stand side by side, separated by transparent columns,
// and the choice among pictures drawn for several scales.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "data/data_source.h"
#include "font/font_generation.h"
#include "image/image_memory.h"
#include "image/image_resize.h"
#include "kalde/log_level.h"

namespace {

const DataSource* Messages(const FontSources* sources) { return sources->registry->source; }

// A view over pixels owned elsewhere, stored row by row without padding, with alpha in the top
// byte of each word. Nothing checks coordinates, so callers keep x and y inside the picture. A
// pixel counts as empty only at alpha 0; the faintest edge pixel is still ink.
struct Picture {
  const uint32_t* pixels;
  int32_t width;
  int32_t height;
  uint32_t Alpha(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(width) + size_t(x)] >> 24; }
  bool ColumnEmpty(int32_t x) const {
    for (int32_t y = 0; y < height; ++y)
      if (Alpha(x, y)) return false;
    return true;
  }
  // right is exclusive, and a range with no columns counts as empty.
  bool RowEmpty(int32_t y, int32_t left, int32_t right) const {
    for (int32_t x = left; x < right; ++x)
      if (Alpha(x, y)) return false;
    return true;
  }
};

const char* FontName(const Font* font) { return font->name ? font->name : "unknown"; }

// Past the run of empty (or non-empty) columns that starts at x.
int32_t SkipColumns(const Picture& picture, int32_t x, bool empty) {
  while (x < picture.width && picture.ColumnEmpty(x) == empty) ++x;
  return x;
}

// Counts the runs of inked columns from x on. With ink in columns 2-3 and 6 of an 8 column
// picture, x goes 0, 2, 4, 6, 7, 8 and the result is 2.
int32_t CountBlocks(const Picture& picture, int32_t x) {
  int32_t blocks = 0;
  for (x = SkipColumns(picture, x, true); x < picture.width; x = SkipColumns(picture, x, true)) {
    ++blocks;
    x = SkipColumns(picture, x, false);
  }
  return blocks;
}

// The rectangle must lie inside the picture. The old pixels are freed only once the new block
// exists, so a failed allocation leaves out as it was.
bool CopyGlyphImage(const Picture& picture, int32_t left, int32_t top, int32_t width, int32_t height, Bitmap* out) {
  uint32_t* pixels = KDI_AllocatePixels(width, height);
  if (!pixels) return false;
  for (int32_t y = 0; y < height; ++y)
    memcpy(pixels + size_t(y) * size_t(width), picture.pixels + size_t(top + y) * size_t(picture.width) + size_t(left),
           size_t(width) * 4);
  KDI_FreePixels(out->pixels);
  out->pixels = pixels;
  out->width = width;
  out->height = height;
  return true;
}

}  // namespace

double ParseInputScale(const FontSources* sources, const char* id) {
  if (!id || strncmp(id, "INPUT@", 6) != 0) return 1.0;
  std::string text;
  for (const char* c = id + 6; *c; ++c)
    if (*c != 'x' && *c != 'X') text += *c;
  double scale = KDI_ParseScaleText(text.c_str());
  // A scale that reads as nothing usable would size pictures from 0, infinity or NaN.
  if (!(scale > 0.0) || std::isinf(scale)) {
    KDI_DataReport(Messages(sources), KD_LOG_WARNING, true,
                   "Font input '%s' has no usable scale (it reads as %g); it is taken as 1.\n", id, scale);
    return 1.0;
  }
  return scale;
}

// Returns the id held by the settings node itself, not a copy, or null when no node's id starts
// with "INPUT".
const char* SelectBitmapInput(const FontSources* sources, const DatamanArray* settings, float x) {
  const char* candidate = nullptr;
  double candidate_scale = 0.0;
  for (int32_t n = 0; n < KDI_DatamanGetNodeCount(settings); ++n) {
    const char* id = KDI_DatamanGetNode(settings, n)->id;
    if (!id || strncmp(id, "INPUT", 5) != 0) continue;
    double b = ParseInputScale(sources, id);
    if (std::fabs(double(x) - b) < 0.01) return id;
    // The first input is the fallback; a later one replaces it only while the candidate is still
    // smaller than x. For x 1.5 and inputs 1, 2, 3 in that order, 2 replaces 1 and 3 is passed
    // over, so the picture is shrunk rather than enlarged.
    if (!candidate || (b > candidate_scale && double(x) > candidate_scale)) {
      candidate = id;
      candidate_scale = b;
    }
  }
  if (candidate)
    KDI_DataReport(Messages(sources), KD_LOG_INFO, false, "Selecting bitmap input '%s' for scale %.2fx (closest match).\n",
                   candidate, double(x));
  return candidate;
}

// Matches glyph entries to ink blocks purely by order, left to right, so the entries must follow
// the picture. On a false return, glyphs already cut stay in the font.
bool ReadBitmapGlyphs(const FontSources* sources, Font* font, Bitmap* image, const DatamanArray* glyphs,
                      int32_t spacing, float scale) {
  if (!image || !image->pixels || image->width <= 0 || image->height <= 0 || !font) return false;
  const DataSource* messages = Messages(sources);
  BleedEdgeColours(image);
  Picture picture{image->pixels, image->width, image->height};
  int32_t top = 0;
  while (top < picture.height && picture.RowEmpty(top, 0, picture.width)) ++top;
  if (top == picture.height) {
    KDI_DataReport(messages, KD_LOG_WARNING, true, "No pixels found in font '%s' input bitmap.\n", FontName(font));
    return false;
  }
  // Needs no lower bound: the search for top has already found a row with ink.
  int32_t bottom = picture.height - 1;
  while (picture.RowEmpty(bottom, 0, picture.width)) --bottom;

  int32_t count = KDI_DatamanGetNodeCount(glyphs);
  int32_t x = 0;
  for (int32_t n = 0; n < count; ++n) {
    const char* id = KDI_DatamanGetNodeValueAt(glyphs, n, "id");
    if (!id) {
      KDI_DataReport(messages, KD_LOG_WARNING, true, "No id defined for glyph #%d in font '%s'\n", n, FontName(font));
      continue;
    }
    long code = strtol(id, nullptr, 10);
    if (code < 32 || code > 255 || code >= font->glyph_count) {
      KDI_DataReport(messages, KD_LOG_WARNING, true, "Font '%s' Glyph #%d index %d is out of bounds\n", FontName(font),
                     n, int(code));
      continue;
    }
    Glyph& glyph = font->glyphs[code];
    const char* own_spacing = KDI_DatamanGetNodeValueAt(glyphs, n, "spacing");
    // The entry's own spacing is scaled and truncated toward zero (3 at scale 1.5 gives 4), while
    // the spacing argument is added as it is.
    int32_t gs = int32_t(float(own_spacing ? strtol(own_spacing, nullptr, 10) : 0) * scale);
    const char* span_text = KDI_DatamanGetNodeValueAt(glyphs, n, "span");
    // span is the number of ink blocks forming one glyph, for characters such as the double quote
    // whose strokes stand apart.
    long span = span_text ? strtol(span_text, nullptr, 10) : 1;
    // A glyph without a picture, only an advance: it takes no block, so x stays put for the next
    // entry.
    if (span == 0) {
      glyph.offset_x = 0;
      glyph.advance = int16_t(spacing + gs);
      continue;
    }
    if (x >= picture.width) {
      KDI_DataReport(messages, KD_LOG_WARNING, true,
                     "Input bitmap for '%s' contains %d glyphs LESS than the XML definition file!\n", FontName(font),
                     count - n);
      return false;
    }
    // Stops at the last column so left remains a valid column even when only transparent ones are
    // left; the height check below then rejects the glyph.
    int32_t left = x;
    while (left < picture.width - 1 && picture.ColumnEmpty(left)) ++left;
    x = left;
    // Each round skips a gap, then a block. With ink in columns 0-1 and 3-4, span 2 moves x from 0
    // to 2 to 5, so the gap between the strokes belongs to the image.
    for (long s = 0; s < span && x < picture.width; ++s) x = SkipColumns(picture, SkipColumns(picture, x, true), false);
    int32_t right = x;
    int32_t gtop = top;
    while (gtop < picture.height && picture.RowEmpty(gtop, left, right)) ++gtop;
    int32_t gbottom = bottom;
    while (gbottom >= 0 && picture.RowEmpty(gbottom, left, right)) --gbottom;
    // From here gbottom is exclusive. A range without ink gives 1 here while gtop has reached the
    // picture's height, so the comparison below catches it.
    gbottom = gbottom >= 0 ? gbottom + 1 : 1;
    if (gtop >= gbottom) {
      KDI_DataReport(messages, KD_LOG_WARNING, true,
                     "Sanity check failed for glyph (%d/%d): glyph_end_y <= glyph_start_y (%d <= %d). X0=%d X1=%d. "
                     "Hint: check the (\") character on different inputs.\n",
                     n + 1, count, gbottom, gtop, left, right);
      return false;
    }
    if (!CopyGlyphImage(picture, left, gtop, right - left, gbottom - gtop, &glyph.bitmap)) return false;
    glyph.advance = int16_t(spacing + gs + glyph.bitmap.width);
    glyph.offset_x = 0;
    // Measured from the top row shared by the whole picture, which keeps trimmed glyphs aligned:
    // ink starting at row 10 with top at 4 gives 6.
    glyph.offset_y = int16_t(gtop - top);
  }
  int32_t unused = CountBlocks(picture, x);
  if (unused > 0)
    KDI_DataReport(messages, KD_LOG_WARNING, true,
                   "Input bitmap for '%s' has %d unused pixel blocks - all glyphs may not have been read properly! "
                   "Hint: check the (\") character on different inputs.\n",
                   FontName(font), unused);
  return true;
}
