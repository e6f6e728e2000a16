// Language strings files as UTF-8 fonts read them, with the additional characters taken from an
// "additional_utf_characters" array of the same file.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "data/dataman.h"
#include "font/font_generation.h"
#include "font/font_records.h"

namespace {

// Builds a font's glyph table from one strings file held in memory. The load callback ignores the
// path, so the strings and the array of additional characters both come from the same input
// through one registry. That registry must stay alive until the glyphs are made, because the array
// passed in is found in its database.
char* Load(void* context, const char*, bool, int32_t* size) {
  const std::string& text = *static_cast<const std::string*>(context);
  char* copy = static_cast<char*>(malloc(text.size() + 1));
  memcpy(copy, text.data(), text.size());
  copy[text.size()] = 0;
  *size = int32_t(text.size());
  return copy;
}

void Report(void*, int, bool, const char*) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  DataSource source{&Load, &Report, &text};
  DatamanRegistry registry;
  KDI_DatamanInitRegistry(&registry, &source);
  // Only the registry is filled in; this route is given no picture or file callbacks.
  FontSources sources{&registry, nullptr, nullptr, nullptr, nullptr, nullptr};
  const DatamanDatabase* database = KDI_DatamanGetDatabase(&registry, "strings.xml");
  Font font = {};
  font.glyph_count = 256;
  font.glyphs = KDI_NewGlyphTable(256);
  KDI_CreateFontGlyphsArrayFromStrings(&sources, &font, "strings.xml",
                                       KDI_DatamanFindArray(database, "additional_utf_characters"));
  // Pointer and count are read back from the font, so a table the call replaced is freed with its
  // own length.
  KDI_FreeGlyphTable(font.glyphs, font.glyph_count);
  KDI_DatamanFreeRegistry(&registry);
  return 0;
}
