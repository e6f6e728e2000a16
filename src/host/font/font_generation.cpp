/*
 * Builds a font's glyphs from an XML description named after the font, using either a TrueType
 * file or a picture holding the glyphs. KDI_GenerateFontFrom opens the description, reads its
 * settings into a Generation, runs the maker for the input it finds and then calls Finish for
 * kerning and metrics. The settings must be read before a maker runs, because the makers take
 * their scale and spacing from them. The makers replace the font's glyph table directly, so a
 * failure part way can leave the font changed.
 */
#include "font/font_generation.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "data/data_source.h"
#include "font/font_records.h"
#include "fs/path_syntax.h"
#include "image/image_memory.h"
#include "image/image_resize.h"
#include "kalde/log_level.h"

namespace {

const char kNoDatabase[] = "Database not found or doesn't contain any arrays.";
const char kBadSettings[] = "Array 'settings' is missing or has bad parms - see specifications.";
const char kBadGlyphs[] = "Array 'glyphs' is missing or has bad parms - see specifications.";

// Values below this alpha are noise from filtering and rasterising, not part of a glyph.
constexpr int32_t kFaintAlpha = 4;

// State handed through one run. The pointers are borrowed: database and settings come from the
// registry and are not freed here. scale is what the caller asked for, while total_scale also
// includes the description's OUTPUT scale.
struct Generation {
  const FontSources* sources;
  Font* font;
  std::string source;  // "<font name>.xml"
  const DatamanDatabase* database = nullptr;
  const DatamanArray* settings = nullptr;
  int32_t spacing = 0;
  float threshold = 0.75f;
  int32_t line_padding = 0;
  double total_scale = 1.0;
  double scale = 1.0;
};

const DataSource* Messages(const FontSources* sources) { return sources->registry->source; }

// Returns false, so callers can report and leave in one statement.
bool Fail(const Generation& g, const char* reason) {
  KDI_DataReport(Messages(g.sources), KD_LOG_WARNING, true, "Failed to generate font from source '%s': %s\n",
                 g.source.c_str(), reason);
  return false;
}

const char* Setting(const Generation& g, const char* node, const char* name) {
  return KDI_DatamanGetNodeValue(g.settings, node, name);
}

// An empty path is answered here and never reaches the callback.
bool Exists(const FontSources* sources, const std::string& path) {
  return !path.empty() && sources->exists(sources->context, path.c_str());
}

// The directory comes back as an allocated string, copied and freed here; a null one becomes an
// empty folder.
std::string Folder(const std::string& path) {
  char* folder = KDI_PathDirectory(path.c_str());
  std::string result = folder ? folder : "";
  free(folder);
  return result;
}

// The file as named when it opens, else beside the description.
std::string BesideDescription(const Generation& g, const char* name, bool always_slash) {
  // For a description without a folder, always_slash decides between "/a.png" (true) and "a.png"
  // (false).
  std::string folder = Folder(g.source);
  return folder + (always_slash || !folder.empty() ? "/" : "") + name;
}

void ReadSettings(Generation* g) {
  if (const char* value = Setting(*g, "SPACING", "value")) g->spacing = int32_t(strtol(value, nullptr, 10));
  if (const char* value = Setting(*g, "AUTO_KERN_THRESHOLD", "value")) g->threshold = float(strtod(value, nullptr));
  if (const char* value = Setting(*g, "LINE_PADDING_OFFSET", "value"))
    g->line_padding = int32_t(std::trunc(strtod(value, nullptr)));
  // MAX_KERN_DEPTH is accepted for older descriptions and does nothing.
  const char* output = Setting(*g, "OUTPUT", "scale");
  // Without an OUTPUT scale, spacing stays as written and total_scale stays the caller's scale.
  if (!output) return;
  double total = KDI_ParseScaleText(output) * g->scale;
  // Written as a negated range test so that NaN, as from "0/0", is refused too; a plain "total <
  // 0.001 || total > 10.0" would let it through.
  if (!(total >= 0.001 && total <= 10.0)) {
    KDI_DataReport(Messages(g->sources), KD_LOG_WARNING, true,
                   "KDI_GenerateFontFromSource: scale factor %g for font %s is invalid. Use values > 0 and < 10.\n",
                   total, g->font->name);
    total = 1.0;
  }
  g->total_scale = total;
  // Adding 0.3 before the cut to int rounds up only from a fraction of about 0.7: spacing 3 at
  // scale 0.5 gives 1.8 and so 1, at scale 0.6 it gives 2.1 and so 2.
  g->spacing = int32_t(double(g->spacing) * total + 0.3);
}

// Tries the attribute first, then the same name beside the TrueType file. An attribute starting
// with "../" is joined to the folder of the located description and collapsed, so "fonts" and
// "../text/s.xml" lead to "text/s.xml". If neither exists, the error is reported and the second
// path is returned all the same.
std::string StringsPath(const Generation& g, const char* attribute, const std::string& ttf_path) {
  std::string path = attribute;
  if (strncmp(attribute, "../", 3) == 0) {
    char* found = g.sources->find(g.sources->context, g.source.c_str());
    if (!found)
      KDI_DataReport(Messages(g.sources), KD_LOG_WARNING, true, "Unable to locate file '%s' in file system.",
                     g.source.c_str());
    std::string folder = Folder(found ? found : "");
    free(found);
    std::string joined = folder + (folder.empty() ? "" : "/") + attribute;
    char* collapsed = KDI_CollapseParentSegments(joined.c_str());
    path = collapsed ? collapsed : joined;
    free(collapsed);
  }
  if (Exists(g.sources, path)) return path;
  path = Folder(ttf_path) + "/" + attribute;
  if (!Exists(g.sources, path))
    KDI_DataReport(Messages(g.sources), KD_LOG_ERROR, true, "Unable to find font language strings xml source file %s\n",
                   path.c_str());
  return path;
}

// Drops the old glyphs first. If the new table can't be allocated the count becomes 0, so loops
// over the font's glyphs do nothing. With codes set, each glyph's code is its index.
void NewLatin1Table(Font* font, bool codes) {
  KDI_FreeGlyphTable(font->glyphs, font->glyph_count);
  font->glyphs = KDI_NewGlyphTable(256);
  font->glyph_count = font->glyphs ? 256 : 0;
  font->utf8 = 0;
  if (codes)
    for (int32_t i = 0; i < font->glyph_count; ++i) font->glyphs[i].code = uint32_t(i);
}

bool MakeTrueTypeGlyphs(Generation* g, const char* ttf) {
  const FontSources* sources = g->sources;
  std::string ttf_path = ttf;
  if (!Exists(sources, ttf_path)) {
    ttf_path = BesideDescription(*g, ttf, false);
    if (!Exists(sources, ttf_path))
      KDI_DataReport(Messages(sources), KD_LOG_WARNING, true, "Unable to find font source file %s\n", ttf_path.c_str());
  }
  // The glyph table has to exist before the bitmaps are drawn into it: either one made from the
  // strings file or the plain 256-entry one.
  if (const char* strings = Setting(*g, "INPUT", "strings")) {
    std::string path = StringsPath(*g, strings, ttf_path);
    KDI_CreateFontGlyphsArrayFromStrings(sources, g->font, path.c_str(),
                                         KDI_DatamanFindArray(g->database, "additional_utf_characters"));
  } else {
    NewLatin1Table(g->font, true);
  }
  const char* size = Setting(*g, "INPUT", "size_px");
  // The fraction is cut off: the default of 22 at scale 0.75 gives 16.5 and so 16 pixels.
  int32_t px = int32_t(double(size ? strtol(size, nullptr, 10) : 22) * g->total_scale);
  const char* style = Setting(*g, "INPUT", "style");
  char* found = sources->find(sources->context, ttf_path.c_str());
  // The TrueType step takes a path on disk, so the located path is translated first. Both strings
  // are owned here and freed after the call.
  char* disk = found ? sources->disk_path(sources->context, found) : nullptr;
  bool made = KDI_CreateFontGlyphBitmapsFromTTF(sources, g->font, disk ? disk : "", px, style);
  free(disk);
  free(found);
  return made;
}

// Scales the picture by s when it is not drawn for the output scale already.
bool ResizeImage(const Generation& g, Bitmap* image, double s) {
  if (std::fabs(s - 1.0) < 0.000001) return true;
  Bitmap resized = {};
  // A tiny input scale makes s huge: sizes beyond int range are refused, not converted.
  double wide = double(image->width) * s, high = double(image->height) * s;
  // Converting a double outside the int range is undefined in C++, hence the clamp before the
  // casts. Infinity and NaN also fail the "<" tests and end in the refusal below.
  constexpr double kLargest = 2147483647.0;
  int32_t width = int32_t(wide < kLargest ? wide : kLargest), height = int32_t(high < kLargest ? high : kLargest);
  bool ok = wide < kLargest && high < kLargest && KDI_CreateImageResized(&resized, image, width, height);
  if (!ok) {
    KDI_DataReport(Messages(g.sources), KD_LOG_WARNING, true, "Unable to resize font '%s' input bitmap to %dx%d.\n",
                   g.font->name, width, height);
    KDI_FreePixels(resized.pixels);
    return false;
  }
  // The struct copy below hands the new pixels to image, so the old ones must be freed first. On
  // the failure path image is untouched and still belongs to the caller.
  KDI_FreePixels(image->pixels);
  *image = resized;
  return true;
}

// Owns the loaded picture from load_image on, so each way out after that has to free its pixels.
bool MakeBitmapGlyphs(Generation* g) {
  const FontSources* sources = g->sources;
  const char* node = SelectBitmapInput(sources, g->settings, float(g->total_scale));
  if (!node) return Fail(*g, kBadSettings);
  double s = g->total_scale / ParseInputScale(sources, node);
  // A scale within one percent of 1 counts as 1, which makes ResizeImage return at once and keeps
  // the picture from being resampled. Output scale 0.5 with input scale 0.503 gives about 0.994
  // and is left alone.
  if (std::fabs(s - 1.0) < 0.01) s = 1.0;
  KDI_DataReport(Messages(sources), KD_LOG_INFO, false, "Adjusted scale with %s is %g.\n", node, s);
  const char* attribute = Setting(*g, node, "bitmap");
  std::string path = attribute ? attribute : "";
  if (!attribute || !Exists(sources, path)) path = BesideDescription(*g, attribute ? attribute : "", true);
  Bitmap image = {};
  if (!sources->load_image(sources->context, &image, path.c_str()) || !image.pixels) {
    KDI_FreePixels(image.pixels);
    KDI_DataReport(Messages(sources), KD_LOG_WARNING, true,
                   "Unable to open image file '%s'. Make sure the file '%s' exist.\n", attribute ? attribute : "",
                   path.c_str());
    return Fail(*g, kBadSettings);
  }
  if (!ResizeImage(*g, &image, s)) {
    KDI_FreePixels(image.pixels);
    return Fail(*g, kBadSettings);
  }
  NewLatin1Table(g->font, false);
  const DatamanArray* glyphs = KDI_DatamanFindArray(g->database, "glyphs");
  if (!glyphs) {
    KDI_FreePixels(image.pixels);
    return Fail(*g, kBadGlyphs);
  }
  bool read = ReadBitmapGlyphs(sources, g->font, &image, glyphs, g->spacing, float(g->scale));
  KDI_FreePixels(image.pixels);
  return read || Fail(*g, kBadGlyphs);
}

// Glyphs tagged DISABLE_AUTOKERN neither kern nor are kerned against.
void DisableTaggedKerning(Font* font, const DatamanArray* tagged) {
  // For id 65 this clears row 65, where the glyph comes first in a pair, and then column 65 of the
  // other rows, where it comes second. Only owned rows are written, because the shared row belongs
  // to many glyphs.
  for (int32_t n = 0; n < KDI_DatamanGetNodeCount(tagged); ++n) {
    const char* tags = KDI_DatamanGetNodeValueAt(tagged, n, "tags");
    const char* id = KDI_DatamanGetNodeValueAt(tagged, n, "id");
    if (!tags || !id || !KDI_HasTagWord(tags, "DISABLE_AUTOKERN")) continue;
    long g = strtol(id, nullptr, 10);
    if (g < 0 || g >= font->glyph_count) continue;
    if (KDI_OwnsKerningRow(font, &font->glyphs[g])) memset(font->glyphs[g].kern, 0, size_t(font->glyph_count));
    for (int32_t i = 0; i < font->glyph_count; ++i)
      if (KDI_OwnsKerningRow(font, &font->glyphs[i])) font->glyphs[i].kern[g] = 0;
  }
}

// Faint alpha is cut before the kern pairs are determined, so that step works on the cleaned
// pixels. Tagged glyphs are cleared after it, so that their zeros are not overwritten.
bool Finish(Generation* g, bool bitmap_source) {
  Font* font = g->font;
  for (int32_t i = 0; i < font->glyph_count; ++i) {
    Glyph& glyph = font->glyphs[i];
    CutFaintAlpha(&glyph.bitmap, kFaintAlpha);
    // Whatever row the maker left is dropped; a LATIN-1 glyph then gets one of its own that can be
    // written, while a UTF-8 glyph gets none and has the spacing added to its advance.
    KDI_DropKerningRow(font, &glyph);
    if (!font->utf8) KDI_OwnKerningRow(font, &glyph);
  }
  if (!font->utf8) {
    KDI_DetermineKernPairs(g->sources, font, 0, g->threshold);
  } else {
    for (int32_t i = 0; i < font->glyph_count; ++i) font->glyphs[i].advance = int16_t(font->glyphs[i].advance + g->spacing);
  }
  // The tallest glyph sets the height. With a tallest glyph of 30 and a padding of 4, height is
  // 30, line height 34 and baseline 28.
  font->height = 0;
  for (int32_t i = 0; i < font->glyph_count; ++i)
    if (font->glyphs[i].bitmap.height > font->height) font->height = font->glyphs[i].bitmap.height;
  if (!font->utf8) DisableTaggedKerning(font, bitmap_source ? KDI_DatamanFindArray(g->database, "glyphs") : g->settings);
  font->line_height = font->height + g->line_padding;
  font->baseline = font->height - 2;
  return true;
}

}  // namespace

bool KDI_GenerateFontFrom(const FontSources* sources, Font* font, double scale) {
  if (!sources || !font || !font->name) return false;
  Generation g{sources, font, std::string(font->name) + ".xml"};
  g.scale = g.total_scale = scale;
  KDI_DataReport(Messages(sources), KD_LOG_INFO, false, "Attempting to generate font from source '%s'\n",
                 g.source.c_str());
  // The description's name must fit the file system's path limit.
  if (g.source.size() > 259) return Fail(g, kNoDatabase);
  g.database = KDI_DatamanGetDatabase(sources->registry, g.source.c_str());
  if (!g.database || KDI_DatamanGetArrayCount(g.database) == 0) return Fail(g, kNoDatabase);
  g.settings = KDI_DatamanFindArray(g.database, "settings");
  if (!g.settings) return Fail(g, kBadSettings);
  const char* ttf = Setting(g, "INPUT", "ttf");
  // When both inputs are given, the TrueType one wins.
  bool bitmap_source = !ttf && Setting(g, "INPUT", "bitmap");
  ReadSettings(&g);
  if (ttf && !MakeTrueTypeGlyphs(&g, ttf)) return false;
  if (bitmap_source && !MakeBitmapGlyphs(&g)) return false;
  return Finish(&g, bitmap_source);
}

// Matches whole words only: "A,DISABLE_AUTOKERN;B" contains DISABLE_AUTOKERN, "NODISABLE_AUTOKERN"
// does not. The end of the text counts as a separator, and after a partial match the search
// resumes one character further on.
bool KDI_HasTagWord(const char* text, const char* word) {
  if (!text || !word || !*word) return false;
  size_t length = strlen(word);
  auto separator = [](char c) { return c == 0 || c == ' ' || c == ',' || c == ';'; };
  for (const char* at = strstr(text, word); at; at = strstr(at + 1, word))
    if ((at == text || separator(at[-1])) && separator(at[length])) return true;
  return false;
}

// Accepts a plain number or a fraction: "0.5" gives 0.5 and "3/4" gives 0.75. A zero divisor is
// not caught here and yields infinity or NaN, so callers have to check the range.
double KDI_ParseScaleText(const char* text) {
  if (!text) return 0.0;
  const char* slash = strchr(text, '/');
  if (!slash) return strtod(text, nullptr);
  // strtod stops at a further "/", so "1/2/3" reads as 1/2.
  return strtod(text, nullptr) / strtod(slash + 1, nullptr);
}

// The limit itself is included: with limit 4, alpha 4 becomes 0 and alpha 5 stays. Only the top
// byte is cleared, so the colour remains under the transparent pixel.
void CutFaintAlpha(Bitmap* bitmap, int32_t limit) {
  if (!bitmap || !bitmap->pixels || bitmap->width <= 0 || bitmap->height <= 0) return;
  size_t count = size_t(bitmap->width) * size_t(bitmap->height);
  for (size_t i = 0; i < count; ++i)
    if (int32_t(bitmap->pixels[i] >> 24) <= limit) bitmap->pixels[i] &= 0x00FFFFFFu;
}
