// Text decoding and the codes written inside text between '|' characters: colours, inline
// bitmaps, the scale code and the literal bar of LATIN-1 fonts.
#pragma once

#include <stdint.h>

// Characters of a text as code points: LATIN-1 text byte by byte, UTF-8 text by its lead bytes
// (without validation, and never past the end: a sequence cut by the end is dropped). Returns the
// number written, at most capacity.
int32_t KDI_DecodeText(const char* text, int32_t length, bool utf8, uint32_t* out, int32_t capacity);

enum TextCodeKind {
  kTextCodeNone = 0,      // a code that does nothing (unknown text, or skipped in UTF-8 text)
  kTextCodeLiteralBar,    // "||" in LATIN-1 text: one bar glyph
  kTextCodeColor,         // #RRGGBB, RRGGBB, #RRGGBBAA or RRGGBBAA
  kTextCodeInlineBitmap,  // i'name' with optional scale=S, angle=A (degrees) and offset=O
  kTextCodeScale          // s... scale=N: the rest of the text is scaled by N
};

struct TextCode {
  TextCodeKind kind;
  int32_t end;  // index just after the closing bar (the text's end for a code never closed)
  float red, green, blue, alpha;
  bool has_alpha;
  char bitmap_name[256];
  float bitmap_scale;     // S, 1.0 when not given
  float bitmap_angle;     // A in radians
  int32_t bitmap_offset;  // O, font pixels downwards
  float text_scale;       // N of the scale code (always above 0)
};

// The code whose opening bar is at chars[bar]. Inline bitmaps and the scale code work in LATIN-1
// text only; keywords are looked for inside the code itself.
TextCode KDI_ParseTextCode(const uint32_t* chars, int32_t count, int32_t bar, bool utf8);
