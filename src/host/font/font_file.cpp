/*
 * Fills a font from its file, from the built-in data or by generating it, and writes fonts out as
 * files. KDI_FillFont picks the route; a generated font goes out through KD_SaveFont and is parsed
 * again by KDI_ReadFontFile, so the glyphs it ends up with come from the file's bytes. Reading and
 * saving both hand the renderer's pixel order to the format code, which converts the pixels. The
 * size override comes last, because it scales the metrics that the load has just set.
 */
#include "font/font_file.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/config.h"
#include "core/engine.h"
#include "data/dataman.h"
#include "font/builtin_font.h"
#include "font/font_file_format.h"
#include "font/font_generation.h"
#include "fs/files.h"
#include "fs/paths.h"
#include "image/image_file_access.h"
#include "log/print.h"

namespace {

bool RendererIsBgra() { return g_core.pixel_order == 1; }

bool Contains(const char* text, const char* part) { return text && strstr(text, part) != nullptr; }

}  // namespace

bool KDI_ReadFontFile(Font* font, const char* path) {
  uint8_t* data = nullptr;
  size_t size = 0;
  if (!KDI_ReadWholeFile(path, &data, &size)) {
    KD_Print("(not found)");
    return false;
  }
  FontFileResult result = KDI_ParseFontFile(data, size, RendererIsBgra(), font);
  // The result carries a copy of the header bytes and problem texts that are string constants, so
  // the file data can go before the messages are printed.
  free(data);
  switch (result.status) {
    case kFontFileRead:
      return true;
    case kFontFileBadHeader:
      KD_PrintPopup(KD_LOG_WARNING, "Font '%s' has unknown or bad header ('%s')\n", font->name ? font->name : path,
                    result.header);
      return false;
    case kFontFileDamaged:
      KD_PrintPopup(KD_LOG_WARNING, "Damaged font '%s': %s\n", font->name ? font->name : path, result.problem);
      return false;
  }
  return false;
}

bool KDI_FillFont(Font* font) {
  const char* name = font->name ? font->name : "";
  if (Contains(name, "!NONE")) return true;
  bool read = false;
  if (strcmp(name, KD_BUILTIN_FONT_NAME) == 0) {
    read = KDI_FillBuiltInFont(font);
  } else {
    // A font file that is missing (or any other name) is generated from "<name>.xml", saved
    // where the search paths put the name, and read back from there: later runs read the file.
    read = Contains(name, ".mft") && KDI_ReadFontFile(font, name);
    // A damaged file leads here just as a missing one does.
    if (!read && KDI_GenerateFontFromSource(font, 1.0)) {
      const char* found = KDI_FindInSearchPaths(name, false);
      std::string saved = found ? found : name;
      read = KD_SaveFont(font, saved.c_str()) && KDI_ReadFontFile(font, saved.c_str());
    }
  }
  if (!read) {
    KD_Print("failed: bad or unfound file\n");
    return false;
  }
  KDI_ApplyFontSizeOverride(font);
  KD_Print("(%dpx)\n", font->height);
  return true;
}

void KDI_ApplyFontSizeOverride(Font* font) {
  font->scale = 1.0f;
  if (font->height <= 1 || !font->name) return;
  const DatamanNode* node = KDI_FindManifestNode(font->name);
  const char* value = node ? KDI_DatamanGetValue(node, "h") : nullptr;
  int32_t h = value ? int32_t(strtol(value, nullptr, 10)) : 0;
  if (h <= 1) return;
  font->scale = float(h) / float(font->height);
  font->height = h;
  font->line_height = int32_t(float(font->line_height) * font->scale);
}

namespace {

// Written through OpenFile's write mode, so the engine's name rules hold: an engine path
// ("user://", "res://"), never a relative name or one that climbs out with "..".
bool WriteThroughFileSystem(const char* path, const ByteBuffer& bytes) {
  // The size is passed on as an int32, so a larger buffer could not be written or compared
  // correctly.
  if (bytes.size > size_t(INT32_MAX)) return false;
  FileHandle* file = KD_OpenFile(path, "wb");
  if (!file) return false;
  bool written = KD_WriteFileBytes(bytes.data, int32_t(bytes.size), file) == int32_t(bytes.size);
  KD_CloseFile(file);
  return written;
}

}  // namespace

kd_bool KD_SaveFont(Font* font, const char* path) {
  if (!font || !path) {
    KD_PrintPopup(KD_LOG_WARNING, "Failed to save font '%s'\n", path ? path : "(null)");
    return 0;
  }
  KD_Print("..saving font '%s'..", path);
  ByteBuffer bytes{};
  const char* problem = nullptr;
  // The file is opened only after the whole font is serialised, so a font that can't be written
  // leaves an existing file alone. When just the file write fails, problem stays null and the
  // general message stands alone.
  bool ok = KDI_WriteFontFile(font, RendererIsBgra(), &bytes, &problem) && WriteThroughFileSystem(path, bytes);
  KDI_ByteBufferFree(&bytes);
  if (!ok) {
    if (problem) KD_PrintEx(KD_LOG_WARNING, "%s\n", problem);
    KD_PrintPopup(KD_LOG_WARNING, "Failed to save font '%s'\n", path);
    return 0;
  }
  KD_Print("\n");
  return 1;
}
