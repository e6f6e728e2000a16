// Glyph images rasterised from a TrueType file through FreeType, one library instance and face
// per call.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdlib>
#include <string>
#include <vector>

#include "data/data_source.h"
#include "font/font_generation.h"
#include "font/font_records.h"
#include "image/image_resize.h"
#include "kalde/log_level.h"

namespace {

// Characters of East Asian punctuation that look cramped without room after them.
bool WidePunctuation(uint32_t code) { return code == 0x3002 || code == 0xFF0C; }

// The pixel sizes of a face's bitmap strikes, as "7, 13", or "none".
std::string BitmapSizes(FT_Face face) {
  std::string sizes;
  // y_ppem counts 1/64 pixels, and adding 32 rounds to the nearest: 832 gives 864 >> 6 = 13.
  for (FT_Int i = 0; i < face->num_fixed_sizes; ++i)
    sizes += (i ? ", " : "") + std::to_string((face->available_sizes[i].y_ppem + 32) >> 6);
  return sizes.empty() ? "none" : sizes;
}

}  // namespace

bool KDI_CoverageFromRaster(const RasterBitmap& raster, std::vector<uint8_t>* coverage) {
  if (raster.pixel_mode != kRasterGrey && raster.pixel_mode != kRasterMono) return false;
  coverage->clear();
  // A picture without pixels, such as that of a space, succeeds with empty coverage, which the
  // caller can tell apart from a refused one.
  if (raster.rows <= 0 || raster.width <= 0 || !raster.buffer) return true;
  // Mono rows round up to whole bytes: 10 pixels take 2.
  int64_t row_bytes = raster.pixel_mode == kRasterGrey ? raster.width : (int64_t(raster.width) + 7) / 8;
  int64_t stride = raster.pitch < 0 ? -int64_t(raster.pitch) : raster.pitch;
  if (stride < row_bytes) return false;
  // A negative pitch means the buffer holds the bottom row first.
  const uint8_t* top = raster.pitch < 0 ? raster.buffer + stride * (raster.rows - 1) : raster.buffer;
  coverage->resize(size_t(raster.rows) * size_t(raster.width));
  uint8_t* out = coverage->data();
  for (int32_t y = 0; y < raster.rows; ++y) {
    // The signed pitch walks down from the top row in either direction: 3 rows at pitch -4 start
    // at buffer + 8, then read at + 4 and + 0.
    const uint8_t* row = top + int64_t(y) * raster.pitch;
    for (int32_t x = 0; x < raster.width; ++x)
      *out++ = raster.pixel_mode == kRasterGrey ? row[x] : (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
  }
  return true;
}

// Needs the glyph codes filled in already, as KDI_CreateFontGlyphsArrayFromStrings does. Returns
// false for null arguments or a face that cannot be opened or used; a single glyph that fails is
// reported and skipped, and the rest go on.
bool KDI_CreateFontGlyphBitmapsFromTTF(const FontSources* sources, Font* font, const char* path, int32_t px,
                                       const char* style) {
  if (!sources || !font || !path) return false;
  const DataSource* messages = sources->registry->source;
  FT_Library library = nullptr;
  FT_Error error = FT_Init_FreeType(&library);
  if (error) KDI_DataReport(messages, KD_LOG_WARNING, true, "KDI_CreateFontGlyphBitmapsFromTTF::FT_Init_FreeType error %d\n", error);
  FT_Face face = nullptr;
  // Without a library no face is opened, and the substitute error leads into the same failure
  // exit.
  error = library ? FT_New_Face(library, path, 0, &face) : FT_Err_Invalid_Library_Handle;
  if (error) {
    KDI_DataReport(messages, KD_LOG_WARNING, true,
                   "KDI_CreateFontGlyphBitmapsFromTTF::FT_New_Face error %d. Does the font file and path '%s' exist?\n",
                   error, path);
    if (library) FT_Done_FreeType(library);
    return false;
  }
  // The glyph codes are Unicode values, so a face without a Unicode map cannot be searched by
  // them.
  error = FT_Select_Charmap(face, FT_ENCODING_UNICODE);
  if (error) {
    KDI_DataReport(messages, KD_LOG_WARNING, true, "KDI_CreateFontGlyphBitmapsFromTTF::FT_Select_Charmap error %d\n",
                   error);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return false;
  }
  // A width of 0 tells FreeType to use the same value as the height.
  error = FT_Set_Pixel_Sizes(face, 0, FT_UInt(px > 0 ? px : 0));
  // A scalable face goes on after this error; only one without outlines gives up below.
  if (error)
    KDI_DataReport(messages, KD_LOG_WARNING, true, "KDI_CreateFontGlyphBitmapsFromTTF::FT_Set_Pixel_Sizes error %d\n",
                   error);
  // A file without outlines draws only the sizes it holds bitmaps for: at any other size no
  // character loads, and going on would save an empty font in the game's place.
  if (error && !FT_IS_SCALABLE(face)) {
    KDI_DataReport(messages, KD_LOG_WARNING, true,
                   "KDI_CreateFontGlyphBitmapsFromTTF::'%s' has no outlines and no bitmaps of %d pixels (its bitmap "
                   "sizes: %s); set size_px to one of them\n",
                   path, px, BitmapSizes(face).c_str());
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return false;
  }
  FT_Set_Transform(face, nullptr, nullptr);
  if (style && KDI_HasTagWord(style, "BOLD")) face->style_flags |= FT_STYLE_FLAG_BOLD;
  if (style && KDI_HasTagWord(style, "ITALIC")) face->style_flags |= FT_STYLE_FLAG_ITALIC;

  std::vector<uint8_t> coverage;
  for (int32_t i = 0; i < font->glyph_count; ++i) {
    Glyph& glyph = font->glyphs[i];
    error = FT_Load_Char(face, glyph.code, FT_LOAD_RENDER);
    if (error) {
      KDI_DataReport(messages, KD_LOG_WARNING, true, "KDI_CreateFontGlyphBitmapsFromTTF::FT_Load_Char unicode %d error %d\n",
                     int(glyph.code), error);
      continue;
    }
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& rendered = slot->bitmap;
    RasterBitmap raster{int32_t(rendered.rows), int32_t(rendered.width), rendered.pitch, rendered.pixel_mode,
                        rendered.buffer};
    // Grey with other than 256 levels is not 8-bit coverage; mode 0 makes the conversion refuse
    // it.
    if (rendered.pixel_mode == FT_PIXEL_MODE_GRAY && rendered.num_grays != 256) raster.pixel_mode = 0;
    if (!KDI_CoverageFromRaster(raster, &coverage)) {
      KDI_DataReport(messages, KD_LOG_WARNING, true,
                     "KDI_CreateFontGlyphBitmapsFromTTF:: unicode %d renders in pixel mode %d, which fonts cannot use; "
                     "the glyph stays empty\n",
                     int(glyph.code), int(rendered.pixel_mode));
      continue;
    }
    CoverageImage image{raster.rows, raster.width, raster.width, coverage.data()};
    if (!coverage.empty()) BitmapFromCoverage(&image, &glyph.bitmap);
    glyph.offset_x = 0;
    // The glyph is left with a null row, which reads as no kerning.
    KDI_DropKerningRow(font, &glyph);
    // bitmap_top counts up from the baseline, which lies px below the top of the line: px 32 and
    // bitmap_top 24 give an offset of 8.
    glyph.offset_y = int16_t(px - slot->bitmap_top);
    // The advance is the picture's width, not the advance stored in the font file; a glyph without
    // pixels gets 0.
    glyph.advance = int16_t(glyph.bitmap.pixels ? glyph.bitmap.width : 0);
    // A space has no pixels to take a width from: at 32 pixels it advances 12 (12.8 cut).
    if (glyph.code == 32) glyph.advance = int16_t(double(px) * 0.4);
    // At 32 pixels a mark 10 wide advances 10 + 12 = 22.
    if (WidePunctuation(glyph.code)) glyph.advance = int16_t(glyph.advance + int32_t(double(px) * 0.4));
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return true;
}
