// Stand-in until font atlases land: nothing is built.
#include "font/font_file.h"

kd_bool KDI_RecreateFontAtlas(Font*) { return 0; }
