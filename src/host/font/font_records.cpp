#include "font/font_records.h"

#include <cstdlib>

#include "image/image_memory.h"

Glyph* KDI_NewGlyphTable(int32_t count) {
  if (count < 0) return nullptr;
  return static_cast<Glyph*>(calloc(size_t(count > 0 ? count : 1), sizeof(Glyph)));
}

void KDI_FreeGlyphTable(Glyph* glyphs, int32_t count) {
  if (!glyphs) return;
  for (int32_t i = 0; i < count; ++i) {
    KDI_FreePixels(glyphs[i].bitmap.pixels);
    free(glyphs[i].kern);
  }
  free(glyphs);
}

int32_t KDI_FindGlyphIndex(const Font* font, uint32_t character) {
  if (!font || !font->glyphs) return -1;
  if (!font->utf8) return character < uint32_t(font->glyph_count) ? int32_t(character) : -1;
  for (int32_t i = 0; i < font->glyph_count; ++i) {
    if (font->glyphs[i].code == character) return i;
  }
  return -1;
}

const Glyph* KDI_FindGlyph(const Font* font, uint32_t character) {
  int32_t index = KDI_FindGlyphIndex(font, character);
  return index < 0 ? nullptr : &font->glyphs[index];
}

int32_t KDI_GlyphKerning(const Font* font, const Glyph* glyph, int32_t previous) {
  if (!glyph || !glyph->kern || previous < 0 || previous >= font->glyph_count) return 0;
  return glyph->kern[previous];
}
