// Font files: loading, saving and the glyph atlas.
#pragma once

#include "kalde/kalde.h"

// kd operations.
kd_bool KDI_RecreateFontAtlas(Font* font);
kd_bool KD_SaveFont(Font* font, const char* path);
