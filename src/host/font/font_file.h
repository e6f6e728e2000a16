// Font loading and saving: filling a new font from its ".mft" file, the configured pixel height,
// and writing a font as a version 6 file (kd entry 18). The atlas is font_atlas.h.
#pragma once

#include "font/font_atlas.h"
#include "kalde/kalde.h"

// Fills a freshly created font from its file (names containing ".mft"), or from its sources
// (any other name, saved and then read back from where it was saved); "!NONE" fonts stay empty.
// Then applies the configured pixel height. False, logged, when nothing could be loaded.
bool KDI_FillFont(Font* font);
// Reads the ".mft" file at path into the font. False with "(not found)" logged, or a developer
// warning for a file that is not a font or is damaged; the font then keeps what it had.
bool KDI_ReadFontFile(Font* font, const char* path);
// The configured pixel height: a manifest entry named like the font with a value "h" above 1
// rescales it (scale = h / height, height = h, line height scaled); otherwise scale is 1.
void KDI_ApplyFontSizeOverride(Font* font);

// kd operation.
kd_bool KD_SaveFont(Font* font, const char* path);
