// Glyph tables of Font records (kalde/resources.h documents both layouts): making and freeing
// them, their kerning rows, and finding a glyph for a character.
//
// A glyph's kerning row is null when the font has no kerning for it: reading it then gives 0.
// Fonts read from files give every glyph a row, as programs may read kern[p] directly; glyphs the
// file stores no kerning for share one zeroed row that ends the table's own allocation (glyph
// count bytes for the whole font, never a row per glyph). That row is never written or freed.
#pragma once

#include <stdint.h>

#include "kalde/resources.h"

// A zero-filled table of count glyphs (at least one record is allocated, so an empty font still
// has a table) followed by its shared zeroed kerning row; null when memory is short or count is
// negative.
Glyph* KDI_NewGlyphTable(int32_t count);
// Frees every glyph's pixels and own kerning row, then the table. Hardware data is not touched.
void KDI_FreeGlyphTable(Glyph* glyphs, int32_t count);

// The zeroed kerning row shared by the glyphs of a table made by KDI_NewGlyphTable(count).
int8_t* KDI_SharedKerningRow(Glyph* glyphs, int32_t count);
// True when the glyph has a kerning row of its own (not null, not the shared row).
bool KDI_OwnsKerningRow(const Font* font, const Glyph* glyph);
// The glyph's own kerning row, made (as a copy of what it reads now) when it has none; null when
// memory is short.
int8_t* KDI_OwnKerningRow(Font* font, Glyph* glyph);
// Frees the glyph's own kerning row; the glyph is left without one.
void KDI_DropKerningRow(Font* font, Glyph* glyph);

// The glyph for a character: LATIN-1 fonts index the table by byte value (null past the end of
// the table), UTF-8 fonts search the codes from the first glyph (the first match wins).
const Glyph* KDI_FindGlyph(const Font* font, uint32_t character);
// The index of that glyph in the table, or -1.
int32_t KDI_FindGlyphIndex(const Font* font, uint32_t character);

// The kerning entry of a glyph that follows the glyph with table index previous; 0 without a row
// or outside the table.
int32_t KDI_GlyphKerning(const Font* font, const Glyph* glyph, int32_t previous);
