// Font files (".mft") of every version, then a write of what was read.
#include <stdint.h>
#include <stdlib.h>

#include "font/font_file_format.h"
#include "font/font_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Font font = {};
  FontFileResult result = KDI_ParseFontFile(data, size, (size & 1) != 0, &font);
  if (result.status == kFontFileRead) {
    ByteBuffer out = {};
    const char* problem = nullptr;
    KDI_WriteFontFile(&font, (size & 1) != 0, &out, &problem);
    KDI_ByteBufferFree(&out);
  }
  KDI_FreeGlyphTable(font.glyphs, font.glyph_count);
  return 0;
}
