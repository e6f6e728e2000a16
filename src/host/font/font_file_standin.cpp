// Stand-in until font files land: nothing is built or saved.
#include "font/font_file.h"

kd_bool KDI_RecreateFontAtlas(Font*) { return 0; }
kd_bool KD_SaveFont(Font*, const char*) { return 0; }
