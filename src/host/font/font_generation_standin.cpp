// Stand-in until font generation lands: there are no sources to generate from.
#include "font/font_generation.h"

bool KDI_GenerateFontFromSource(Font*, const char*, float) { return false; }
