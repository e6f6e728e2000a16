// The font registry (kd entries 14, 15 and 17).
#pragma once

#include "kalde/kalde.h"

Font* KD_GetFont(const char* name);
Font* KD_LoadFont(const char* name);
void KD_ReleaseFont(Font* font);
