// The font file format (".mft"), versions 1 to 6, read from and written to memory.
//
// Every file starts with the magic "ZEB_Font_vN" and its zero byte, the encoding text ("UTF-8",
// else a LATIN-1 font), then baseline, height and line height as little-endian int32.
// Versions 1 to 5: a 256-byte character map (ignored) and 256 glyph records, one per byte value:
//   offset y int16; offset x int16 (2 and later); advance int16 (replaced below);
//   kerning row 256 x int8 (4 and 5); width uint16; height uint16; advance int16 (3 to 5; else
//   width + 1); width x height x 4 pixel bytes when both are at least 1 (B, G, R, A up to 4,
//   R, G, B, A in 5).
// Version 6 (the one written): glyph count int32, then per glyph: code uint32; offset y,
//   offset x, advance int16; has-kerning uint8 and, when not zero, glyph count x int8;
//   width, height uint16; pixels R, G, B, A.
//
// Every count and size is checked against the bytes left, so a cut or hostile file is refused
// as a whole and the font keeps what it had.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "image/image_memory.h"
#include "kalde/resources.h"

enum FontFileStatus {
  kFontFileRead = 0,
  kFontFileBadHeader = 1,  // not a font file: the magic is unknown
  kFontFileDamaged = 2     // a font file whose contents are cut or impossible
};

struct FontFileResult {
  FontFileStatus status;
  char header[12];       // the first 11 bytes, for the bad-header message
  const char* problem;   // what was wrong with a damaged file
};

// Reads a whole file image into the font: encoding, metrics and a new glyph table (the old one
// is freed). Pixels end up B, G, R, A when renderer_bgra is set (pixel order 1), else R, G, B, A.
// On failure the font is left exactly as it was.
FontFileResult KDI_ParseFontFile(const uint8_t* data, size_t size, bool renderer_bgra, Font* font);

// Appends the font as a version 6 file. Pixels are taken as B, G, R, A when renderer_bgra is set.
// False (with the reason in *problem) when a glyph is larger than the 16-bit size fields allow,
// or memory is short.
bool KDI_WriteFontFile(const Font* font, bool renderer_bgra, ByteBuffer* out, const char** problem);
