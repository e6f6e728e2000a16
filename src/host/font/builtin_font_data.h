// The built-in font as a version 6 font file, generated at build time (make_builtin_font).
#pragma once

#include <stddef.h>
#include <stdint.h>

extern const size_t kBuiltInFontFileSize;
extern const uint8_t kBuiltInFontFile[];
