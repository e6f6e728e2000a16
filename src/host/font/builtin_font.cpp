#include "font/builtin_font.h"

#include "core/engine.h"
#include "data/mutexes.h"
#include "font/builtin_font_data.h"
#include "font/font_file_format.h"
#include "log/print.h"
#include "resources/fonts.h"

Font* KDI_GetBuiltInFont() {
  Font* font = KD_GetFont(KD_BUILTIN_FONT_NAME);
  if (!font) return nullptr;
  // Nobody releases the engine's own font: it holds no reference, so shutdown does not report it.
  EngineMutexScope registry(KD_MUTEX_GET_FONT);
  font->ref_count = 0;
  return font;
}

bool KDI_FillBuiltInFont(Font* font) {
  FontFileResult result = KDI_ParseFontFile(kBuiltInFontFile, kBuiltInFontFileSize, g_core.pixel_order == 1, font);
  if (result.status != kFontFileRead) {
    KD_PrintEx(KD_LOG_ERROR, "The built-in font cannot be read.\n");
    return false;
  }
  return true;
}
