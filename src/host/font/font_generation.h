// Font generation from sources: a font description (".xml") with TrueType or bitmap sources.
#pragma once

#include "kalde/kalde.h"

// Fills the font from the description file source, rasterised at the given scale. False when
// the sources are missing or bad.
bool KDI_GenerateFontFromSource(Font* font, const char* source, float scale);
