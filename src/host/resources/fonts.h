// The font registry (kd entries 14, 15 and 17).
#pragma once

#include "kalde/kalde.h"

Font* KD_GetFont(const char* name);
Font* KD_LoadFont(const char* name);
void KD_ReleaseFont(Font* font);

// Uploads the glyph pages of a font that was queued for upload (it was loaded off the main
// thread). Called by the frame's drain on the main thread with no lock held; takes the font's
// lock, then GFX_HW.
void KDI_UploadQueuedFontAtlas(Font* font);
