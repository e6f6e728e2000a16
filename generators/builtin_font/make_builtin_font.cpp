// Build-time generator of the engine's built-in font: rasterises the LATIN-1 characters of a
// TrueType font with FreeType at a small pixel size, writes them as a version 6 font file with the
// engine's own font writer, and prints that file as a C++ byte array for the host to compile in.
//
// Built and run on the build machine (not a target program):
//   make_builtin_font FONT.ttf PIXEL_SIZE OUTPUT.cpp
// An OUTPUT ending in ".mft" gets the font file itself (the new-game template's font).
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "font/font_file_format.h"
#include "font/font_records.h"

namespace {

int Fail(const char* what) {
  fprintf(stderr, "make_builtin_font: %s\n", what);
  return 1;
}

// White pixels whose alpha is the glyph's coverage, bytes R, G, B, A.
bool CopyCoverage(const FT_Bitmap& source, Bitmap* bitmap) {
  bitmap->width = int32_t(source.width);
  bitmap->height = int32_t(source.rows);
  if (source.width == 0 || source.rows == 0) return true;
  bitmap->pixels = KDI_AllocatePixels(source.width, source.rows);
  if (!bitmap->pixels) return false;
  bitmap->flags |= KD_BITMAP_HAS_ALPHA;
  for (unsigned y = 0; y < source.rows; ++y) {
    for (unsigned x = 0; x < source.width; ++x) {
      uint8_t coverage = source.buffer[y * unsigned(source.pitch) + x];
      uint8_t* p = reinterpret_cast<uint8_t*>(&bitmap->pixels[y * source.width + x]);
      p[0] = p[1] = p[2] = 255;
      p[3] = coverage;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return Fail("usage: make_builtin_font FONT.ttf PIXEL_SIZE OUTPUT.cpp");
  int pixel_size = atoi(argv[2]);
  FT_Library library;
  FT_Face face;
  if (FT_Init_FreeType(&library)) return Fail("FreeType did not start");
  if (FT_New_Face(library, argv[1], 0, &face)) return Fail("the font file cannot be read");
  if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixel_size))) return Fail("the pixel size is not available");
  int ascender = int(face->size->metrics.ascender >> 6);
  int descender = int(face->size->metrics.descender >> 6);

  Font font{};
  font.glyph_count = 256;
  font.glyphs = KDI_NewGlyphTable(256);
  font.height = ascender - descender;
  font.baseline = font.height - 2;
  font.line_height = int32_t(face->size->metrics.height >> 6);
  for (int c = 32; c < 256; ++c) {
    if (c >= 127 && c < 160) continue;  // C1 control characters have no picture
    if (FT_Load_Char(face, FT_ULong(c), FT_LOAD_RENDER)) continue;
    FT_GlyphSlot slot = face->glyph;
    Glyph* glyph = &font.glyphs[c];
    glyph->code = uint32_t(c);
    glyph->advance = int16_t(slot->advance.x >> 6);
    glyph->offset_x = int16_t(slot->bitmap_left);
    glyph->offset_y = int16_t(ascender - slot->bitmap_top);
    if (!CopyCoverage(slot->bitmap, &glyph->bitmap)) return Fail("out of memory");
  }

  ByteBuffer file{};
  const char* problem = nullptr;
  if (!KDI_WriteFontFile(&font, false, &file, &problem)) return Fail(problem);
  size_t output_length = strlen(argv[3]);
  bool font_file = output_length > 4 && strcmp(argv[3] + output_length - 4, ".mft") == 0;
  FILE* out = fopen(argv[3], font_file ? "wb" : "w");
  if (!out) return Fail("the output cannot be written");
  bool written = true;
  if (font_file) {
    written = fwrite(file.data, 1, file.size, out) == file.size;
  } else {
    fprintf(out, "// Generated at build time from %s at %d pixels. Do not edit.\n", strrchr(argv[1], '/') ? strrchr(argv[1], '/') + 1 : argv[1], pixel_size);
    fprintf(out, "#include \"font/builtin_font_data.h\"\n\n");
    fprintf(out, "const size_t kBuiltInFontFileSize = %zu;\n", file.size);
    fprintf(out, "const uint8_t kBuiltInFontFile[] = {");
    for (size_t i = 0; i < file.size; ++i) fprintf(out, "%s%u,", i % 24 ? "" : "\n", unsigned(file.data[i]));
    fprintf(out, "\n};\n");
  }
  written = fclose(out) == 0 && written;
  KDI_ByteBufferFree(&file);
  KDI_FreeGlyphTable(font.glyphs, font.glyph_count);
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return written ? 0 : Fail("the output cannot be written");
}
