/*
 * Makes, frees and searches glyph tables that carry their shared kerning row in the same
 * allocation. That row is found from the table pointer and the glyph count, so both must still
 * match the allocation whenever rows are compared, replaced or freed. A glyph's own row is a
 * separate heap block.
 */
#include "font/font_records.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "image/image_memory.h"

namespace {

size_t Records(int32_t count) { return size_t(count > 0 ? count : 1); }

const int8_t* SharedRow(const Glyph* glyphs, int32_t count) {
  return glyphs ? reinterpret_cast<const int8_t*>(glyphs + Records(count)) : nullptr;
}

}  // namespace

Glyph* KDI_NewGlyphTable(int32_t count) {
  if (count < 0) return nullptr;
  size_t records = Records(count);
  // Each record takes sizeof(Glyph) plus one kerning byte; dividing here keeps the size below from
  // wrapping.
  if (records > (SIZE_MAX - records) / sizeof(Glyph)) return nullptr;
  return static_cast<Glyph*>(calloc(1, records * sizeof(Glyph) + records));
}

void KDI_FreeGlyphTable(Glyph* glyphs, int32_t count) {
  if (!glyphs) return;
  const int8_t* shared = SharedRow(glyphs, count);
  for (int32_t i = 0; i < count; ++i) {
    KDI_FreePixels(glyphs[i].bitmap.pixels);
    // The shared row lies inside the table's block, so freeing it here would corrupt the heap.
    if (glyphs[i].kern != shared) free(glyphs[i].kern);
  }
  free(glyphs);
}

int8_t* KDI_SharedKerningRow(Glyph* glyphs, int32_t count) { return const_cast<int8_t*>(SharedRow(glyphs, count)); }

bool KDI_OwnsKerningRow(const Font* font, const Glyph* glyph) {
  return glyph->kern && glyph->kern != SharedRow(font->glyphs, font->glyph_count);
}

int8_t* KDI_OwnKerningRow(Font* font, Glyph* glyph) {
  if (KDI_OwnsKerningRow(font, glyph)) return glyph->kern;
  int8_t* row = static_cast<int8_t*>(calloc(Records(font->glyph_count), 1));
  // On failure the glyph keeps the row it had.
  if (!row) return nullptr;
  if (glyph->kern && font->glyph_count > 0) memcpy(row, glyph->kern, size_t(font->glyph_count));
  glyph->kern = row;
  return row;
}

void KDI_DropKerningRow(Font* font, Glyph* glyph) {
  if (KDI_OwnsKerningRow(font, glyph)) free(glyph->kern);
  glyph->kern = nullptr;
}

int32_t KDI_FindGlyphIndex(const Font* font, uint32_t character) {
  if (!font || !font->glyphs) return -1;
  // The unsigned comparison also turns away very large characters: with 256 glyphs, 65 gives 65
  // and 300 gives -1.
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
