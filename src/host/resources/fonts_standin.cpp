// Stand-in until the font registry lands: no font is ever made.
#include "resources/fonts.h"

Font* KD_GetFont(const char*) { return nullptr; }
Font* KD_LoadFont(const char*) { return nullptr; }
void KD_ReleaseFont(Font*) {}
void KDI_UploadQueuedFontAtlas(Font*) {}
