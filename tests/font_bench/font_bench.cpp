// Font generation from a TrueType file: a 256-glyph LATIN-1 font of DejaVu Sans at 22 pixels
// with kerning, against FreeType rendering the same 256 characters directly. Prints the times,
// their ratio, and the pixels the kerning pass reads per glyph pair next to what reading both
// glyphs whole would cost (it should scan only from the facing edges).
//
//   kalde_font_bench [ROUNDS]
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "data/data_host.h"
#include "font/font_generation.h"
#include "font/font_records.h"

namespace {

using Clock = std::chrono::steady_clock;
const char kFont[] = "Z:/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";  // fonts-dejavu-core
constexpr int32_t kPx = 22;

double Milliseconds(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// What a program would write against FreeType for the same glyph images.
bool RenderDirectly() {
  FT_Library library;
  FT_Face face;
  if (FT_Init_FreeType(&library)) return false;
  if (FT_New_Face(library, kFont, 0, &face)) {
    FT_Done_FreeType(library);
    return false;
  }
  FT_Select_Charmap(face, FT_ENCODING_UNICODE);
  FT_Set_Pixel_Sizes(face, 0, kPx);
  unsigned sum = 0;
  for (FT_ULong code = 0; code < 256; ++code)
    if (!FT_Load_Char(face, code, FT_LOAD_RENDER)) sum += face->glyph->bitmap.width;
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return sum > 0;
}

Font NewFont() {
  Font font{};
  font.glyph_count = 256;
  font.glyphs = KDI_NewGlyphTable(256);
  for (int32_t i = 0; i < 256; ++i) font.glyphs[i].code = uint32_t(i);
  return font;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
  DatamanRegistry registry;
  KDI_DatamanInitRegistry(&registry, KDI_HostDataSource());
  FontSources sources{&registry, nullptr, nullptr, nullptr, nullptr, nullptr};
  double direct = 1e30, raster = 1e30, kerning = 1e30;
  uint64_t visited = 0, whole = 0;
  for (int round = 0; round < rounds; ++round) {
    Clock::time_point start = Clock::now();
    if (!RenderDirectly()) {
      fprintf(stderr, "font_bench: cannot open %s (scripts/setup.sh installs fonts-dejavu-core)\n", kFont);
      return 1;
    }
    direct = std::min(direct, Milliseconds(start));

    Font font = NewFont();
    start = Clock::now();
    KDI_CreateFontGlyphBitmapsFromTTF(&sources, &font, kFont, kPx, nullptr);
    raster = std::min(raster, Milliseconds(start));
    for (int32_t i = 0; i < 256; ++i) font.glyphs[i].kern = static_cast<int8_t*>(calloc(256, 1));
    uint64_t before = KDI_KernPixelsVisited();
    start = Clock::now();
    KDI_DetermineKernPairs(&sources, &font, 0, 0.75f);
    kerning = std::min(kerning, Milliseconds(start));
    visited = KDI_KernPixelsVisited() - before;
    whole = 0;
    for (int32_t i = 0; i < 256; ++i)
      for (int32_t j = 0; j < 256; ++j)
        if (font.glyphs[i].bitmap.pixels && font.glyphs[j].bitmap.pixels)
          whole += uint64_t(font.glyphs[i].bitmap.width) * font.glyphs[i].bitmap.height +
                   uint64_t(font.glyphs[j].bitmap.width) * font.glyphs[j].bitmap.height;
    KDI_FreeGlyphTable(font.glyphs, font.glyph_count);
  }
  printf("font generation, DejaVu Sans at %dpx, 256 LATIN-1 glyphs, best of %d rounds\n", kPx, rounds);
  printf("  FreeType directly:     %8.2f ms\n", direct);
  printf("  engine rasterising:    %8.2f ms  (%.2f x FreeType directly)\n", raster, raster / direct);
  printf("  kerning, 65536 pairs:  %8.2f ms\n", kerning);
  printf("  pixels read per pair:  %8.1f  (reading both glyphs whole: %.1f, %.1f%%)\n", double(visited) / 65536.0,
         double(whole) / 65536.0, whole ? 100.0 * double(visited) / double(whole) : 0.0);
  KDI_DatamanFreeRegistry(&registry);
  return 0;
}
