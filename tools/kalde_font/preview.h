// A sample line of a font drawn into a PNG picture, as the engine lays it out.
#pragma once

#include <string>

#include "kalde/resources.h"

// Draws the UTF-8 text in the font (characters a LATIN-1 font cannot hold show as "?") and writes
// the picture to the path. False when the file cannot be written.
bool WritePreview(const Font* font, const std::string& utf8_text, const std::string& path);
