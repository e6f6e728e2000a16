// Font generation from sources: a font description ("<font name>.xml", a Dataman database)
// naming a TrueType file or glyph images drawn side by side, turned into the glyph table,
// kerning and metrics of a Font record. Free of the rest of the host: files, search paths and
// pictures are reached through FontSources, messages go to the registry's data source.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <vector>

#include "data/dataman.h"
#include "kalde/resources.h"

struct FontSources {
  // Description and strings databases; messages go to its data source.
  DatamanRegistry* registry;
  // True when the engine path opens for reading.
  bool (*exists)(void* context, const char* path);
  // The engine path under which a relative name exists in the search paths (new text the
  // caller frees), or null.
  char* (*find)(void* context, const char* path);
  // The disk path of an engine path (new text the caller frees), or null.
  char* (*disk_path)(void* context, const char* path);
  // Decodes a picture file into bitmap->pixels in the host's pixel order; false when it cannot.
  bool (*load_image)(void* context, Bitmap* bitmap, const char* path);
  void* context;
};

// The host's sources: the engine file system, the host's Dataman registry and image loader.
const FontSources* KDI_HostFontSources();

// Generates the font named font->name from "<name>.xml" through the host's sources.
bool KDI_GenerateFontFromSource(Font* font, double scale);
// The same through the given sources.
bool KDI_GenerateFontFrom(const FontSources* sources, Font* font, double scale);

// --- the steps, each usable on its own -------------------------------------------------

// Replaces the glyph table by one glyph per character a language strings file uses (and the
// additional characters, a Dataman array or null), making the font a UTF-8 font.
bool KDI_CreateFontGlyphsArrayFromStrings(const FontSources* sources, Font* font, const char* path,
                                          const DatamanArray* additional);
// Rasterises every glyph of the table (by its code) from the TrueType file at the disk path.
bool KDI_CreateFontGlyphBitmapsFromTTF(const FontSources* sources, Font* font, const char* path,
                                       int32_t px, const char* style);

// A rasteriser's glyph picture, as FreeType hands it over.
struct RasterBitmap {
  int32_t rows;
  int32_t width;
  int32_t pitch;        // bytes from one row to the next; negative when rows run bottom up
  int32_t pixel_mode;   // kRasterGrey (8-bit coverage) or kRasterMono (1 bit, high bit first)
  const uint8_t* buffer;
};
constexpr int32_t kRasterMono = 1;
constexpr int32_t kRasterGrey = 2;
// Coverage bytes of the picture, top row first, width bytes a row (mono pixels read as 0 or
// 255). False for a pixel mode other than grey or mono, or a pitch narrower than a row.
bool KDI_CoverageFromRaster(const RasterBitmap& raster, std::vector<uint8_t>* coverage);

// The input node of the settings array drawn for the scale closest to x (its id), or null.
const char* SelectBitmapInput(const FontSources* sources, const DatamanArray* settings, float x);
// The scale an input node id stands for: INPUT@2x gives 2, INPUT@1/2 gives 0.5, others 1.
double ParseInputScale(const FontSources* sources, const char* id);
// Cuts the glyphs of a LATIN-1 font out of a picture whose pixel blocks stand side by side.
bool ReadBitmapGlyphs(const FontSources* sources, Font* font, Bitmap* image, const DatamanArray* glyphs,
                      int32_t spacing, float scale);

// Fills every glyph's kerning row from the glyph shapes.
void KDI_DetermineKernPairs(const FontSources* sources, Font* font, int32_t padding, float threshold);
// How far glyph right may move toward glyph left (0 or less).
int32_t KernDistance(const Font* font, int32_t left, int32_t right, float threshold);
// Pixels the kerning has read so far in this process (a measure for benchmarks).
uint64_t KDI_KernPixelsVisited();
// Makes every pixel whose alpha is at most the limit fully transparent.
void CutFaintAlpha(Bitmap* bitmap, int32_t limit);

// True when word stands in text as a whole word: between the text's ends, spaces, commas and
// semicolons.
bool KDI_HasTagWord(const char* text, const char* word);
// A decimal number, or a ratio "a/b" of two.
double KDI_ParseScaleText(const char* text);
