// Font descriptions: the input is the description (also what any other ".xml" the description
// names reads as, so strings files are exercised too), then after a 0 byte the bytes every glyph
// picture it names decodes from. TrueType files never open here.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "data/dataman.h"
#include "font/font_generation.h"
#include "font/font_records.h"
#include "image/image_loader.h"

namespace {

struct Input {
  std::string description;
  const uint8_t* picture;
  size_t picture_size;
};

char* Load(void* context, const char*, bool, int32_t* size) {
  const std::string& text = static_cast<const Input*>(context)->description;
  char* copy = static_cast<char*>(malloc(text.size() + 1));
  memcpy(copy, text.data(), text.size());
  copy[text.size()] = 0;
  *size = int32_t(text.size());
  return copy;
}

void Report(void*, int, bool, const char*) {}
bool Exists(void*, const char*) { return true; }
char* Find(void*, const char* path) { return strdup(path); }
char* NoDiskPath(void*, const char*) { return nullptr; }
bool LoadPicture(void* context, Bitmap* bitmap, const char*) {
  const Input* input = static_cast<const Input*>(context);
  return KDI_DecodeImageMemory(bitmap, "fuzz.png", input->picture, input->picture_size, 0, false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t* end = static_cast<const uint8_t*>(memchr(data, 0, size));
  size_t text_size = end ? size_t(end - data) : size;
  Input input{std::string(reinterpret_cast<const char*>(data), text_size), end ? end + 1 : data + size,
              end ? size - text_size - 1 : 0};
  DataSource source{&Load, &Report, &input};
  DatamanRegistry registry;
  KDI_DatamanInitRegistry(&registry, &source);
  FontSources sources{&registry, &Exists, &Find, &NoDiskPath, &LoadPicture, &input};
  Font font = {};
  font.name = strdup("fonts/fuzz");
  font.glyph_count = 256;
  font.glyphs = KDI_NewGlyphTable(256);
  KDI_GenerateFontFrom(&sources, &font, 1.0);
  KDI_FreeGlyphTable(font.glyphs, font.glyph_count);
  free(font.name);
  KDI_DatamanFreeRegistry(&registry);
  return 0;
}
