// Text layout as pure functions over decoded characters: breaking into lines at a wrap width,
// and walking the lines to place glyphs, codes and inline bitmaps. Every position is in font
// pixels relative to the text's origin; text.cpp scales, rotates and draws them.
#pragma once

#include <stdint.h>

#include "font/text_codes.h"
#include "kalde/render.h"
#include "kalde/resources.h"

// Lines beyond these counts are neither drawn nor measured.
constexpr int32_t kLatin1MaxLines = 1024;
constexpr int32_t kUtf8MaxLines = 1023;
// Formatted text is cut to this many bytes.
constexpr int32_t kTextBufferSize = 2048;

struct TextLine {
  int32_t begin, end;  // character range; the whitespace a break dropped lies outside
  int32_t width;       // font pixels, unscaled
};

// What layout asks of the engine.
struct TextServices {
  void* user;
  // Width in pixels of the inline bitmap of that name and its handle; false when it cannot be
  // found (it then takes no space and draws nothing). Null: no inline bitmaps.
  bool (*find_bitmap)(void* user, const char* name, void** bitmap, int32_t* width);
  // A character of a UTF-8 text that has no glyph. Null: not reported.
  void (*missing_glyph)(void* user, uint32_t character);
};

// Breaks chars into lines for the wrap width (font pixels; a scale code divides it for the rest
// of the text). Returns the line count, at most max_lines.
int32_t KDI_BreakTextLines(const Font* font, const uint32_t* chars, int32_t count, float wrap_width,
                           const TextServices& services, TextLine* lines, int32_t max_lines);

// What walking the lines produces, in order.
struct TextWalkSink {
  void* user;
  // A glyph with an image: its top-left corner.
  void (*glyph)(void* user, const Glyph* glyph, float x, float y);
  void (*color)(void* user, const TextCode& code);
  // The text from here on is scaled by the code's factor.
  void (*scale)(void* user, float factor);
  // An inline bitmap centred at (x, y) with scale S / font scale.
  void (*inline_bitmap)(void* user, void* bitmap, const TextCode& code, float x, float y, float scale);
};

// Walks the lines: each starts at -width (flag 1), -width / 2 (flag 8) or 0, and the block's top
// is 0, minus the block's height with flag 2 or half of it with flag 4. Line step in font pixels.
void KDI_WalkTextLines(const Font* font, const uint32_t* chars, const TextLine* lines, int32_t line_count,
                       int32_t flags, float line_step, const TextServices& services, const TextWalkSink& sink);
