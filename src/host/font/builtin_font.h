// The engine's built-in font: a small LATIN-1 font compiled into the host, for the console and
// the overlays when the game brings no font of its own. It lives in the font table under a
// placeholder name, so renderer restarts rebuild its atlas like any other font's.
#pragma once

#include "kalde/kalde.h"

#define KD_BUILTIN_FONT_NAME "!BUILTIN_FONT"

// The built-in font's record (made on first use), or null when the font table is full.
Font* KDI_GetBuiltInFont();
// Fills a new record from the compiled-in font file.
bool KDI_FillBuiltInFont(Font* font);
