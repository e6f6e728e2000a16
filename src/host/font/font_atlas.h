// A font's glyph atlas: packing the glyph images into one texture, uploading it (now, or through
// the font upload queue from other threads), and freeing everything a font holds.
#pragma once

#include "kalde/kalde.h"

// kd entry 16: packs every glyph image into the font's atlas and uploads it; LATIN-1 fonts
// without lower-case letters borrow the upper-case ones. False for a font without height.
kd_bool KDI_RecreateFontAtlas(Font* font);
// Gives the atlas to the renderer now, or queues the font for the main thread.
void KDI_UploadFontAtlas(Font* font);
// Frees the glyphs, the atlas (its texture given back once) and the name.
void KDI_FONTS_ReleaseFont(Font* font);
