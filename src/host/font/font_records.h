// Glyph tables of Font records (kalde/resources.h documents both layouts): making and freeing
// them, and finding a glyph for a character.
//
// A glyph's kerning row is null when the font has no kerning for it: reading it then gives 0.
#pragma once

#include <stdint.h>

#include "kalde/resources.h"

// A zero-filled table of count glyphs (at least one record is allocated, so an empty font still
// has a table); null when memory is short or count is negative.
Glyph* KDI_NewGlyphTable(int32_t count);
// Frees every glyph's pixels and kerning row, then the table. Hardware data is not touched.
void KDI_FreeGlyphTable(Glyph* glyphs, int32_t count);

// The glyph for a character: LATIN-1 fonts index the table by byte value (null past the end of
// the table), UTF-8 fonts search the codes from the first glyph (the first match wins).
const Glyph* KDI_FindGlyph(const Font* font, uint32_t character);
// The index of that glyph in the table, or -1.
int32_t KDI_FindGlyphIndex(const Font* font, uint32_t character);

// The kerning entry of a glyph that follows the glyph with table index previous; 0 without a row
// or outside the table.
int32_t KDI_GlyphKerning(const Font* font, const Glyph* glyph, int32_t previous);
