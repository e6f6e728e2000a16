#include "resources/fonts.h"

#include <cstdlib>
#include <cstring>

#include "core/engine.h"
#include "data/mutexes.h"
#include "data/threads.h"
#include "font/builtin_font.h"
#include "font/font_atlas.h"
#include "font/font_file.h"
#include "font/font_records.h"
#include "log/print.h"
#include "resources/bitmaps.h"

namespace {

bool IsPlaceholder(const char* name) { return name[0] == '!'; }

int32_t UsedPositions() { return g_core.font_count < KD_MAX_FONTS ? g_core.font_count : KD_MAX_FONTS; }

// Under GET_FONT.
Font* Find(const char* name) {
  for (int32_t i = 0; i < UsedPositions(); ++i) {
    Font* font = &g_core.fonts[i];
    if (font->name && strcmp(font->name, name) == 0) return font;
  }
  return nullptr;
}

// Under GET_FONT: the first free position, or a new one at the count; null when the table is full.
Font* TakePosition() {
  for (int32_t i = 0; i < UsedPositions(); ++i) {
    if (!g_core.fonts[i].name) return &g_core.fonts[i];
  }
  if (g_core.font_count >= KD_MAX_FONTS) return nullptr;
  return &g_core.fonts[g_core.font_count++];
}

bool SetUp(Font* font, const char* name) {
  memset(font, 0, sizeof *font);
  font->glyphs = KDI_NewGlyphTable(256);
  font->name = strdup(name);
  if (!font->glyphs || !font->name) {
    KDI_FreeGlyphTable(font->glyphs, 256);
    free(font->name);
    memset(font, 0, sizeof *font);
    return false;
  }
  font->glyph_count = 256;
  font->scale = 1.0f;
  font->ref_count = 1;
  font->cache_mode = int8_t(g_core.default_cache_mode);
  return true;
}

// Positions whose font is being filled, by the filling thread's id (0: none); under GET_FONT.
// Only the filler sees such a font: every other caller waits for the fill, so nobody reads a
// glyph table that the fill replaces and frees.
int32_t g_filler[KD_MAX_FONTS];

int32_t* FillerOf(const Font* font) {
  if (font < g_core.fonts || font >= g_core.fonts + KD_MAX_FONTS) return nullptr;
  return &g_filler[font - g_core.fonts];
}

// Entered and left holding GET_FONT, which is let go while waiting. The filling thread itself
// does not wait (a call back into the registry during its own fill).
void WaitForFill(const Font* font) {
  int32_t* filler = FillerOf(font);
  if (!filler) return;
  int32_t self = KD_GetCurrentThreadId();
  while (*filler != 0 && *filler != self) {
    KDI_UnlockEngineMutex(KD_MUTEX_GET_FONT);
    KD_Sleep(1);
    KDI_LockEngineMutex(KD_MUTEX_GET_FONT);
  }
}

// The font is filled into a record of its own and moved into the table under GET_FONT, so
// whoever walks the table meanwhile (a renderer restart rebuilding every atlas, the resource
// report) sees the empty font or the whole one, never a table being replaced.
void Fill(Font* font) {
  Font staged{};
  staged.name = font->name;  // the record keeps its name while it fills
  staged.glyphs = KDI_NewGlyphTable(256);
  staged.glyph_count = staged.glyphs ? 256 : 0;
  staged.scale = 1.0f;
  if (!KDI_FillFont(&staged)) KD_PrintPopup(KD_LOG_WARNING, "Unable to load font '%s'.", font->name);
  EngineMutexScope registry(KD_MUTEX_GET_FONT);
  KDI_FreeGlyphTable(font->glyphs, font->glyph_count);
  font->glyphs = staged.glyphs;
  font->glyph_count = staged.glyph_count;
  font->utf8 = staged.utf8;
  font->baseline = staged.baseline;
  font->height = staged.height;
  font->line_height = staged.line_height;
  font->scale = staged.scale;
}

enum class Counting { kOncePerRecord, kEveryCall };

Font* Acquire(const char* name, Counting counting) {
  if (!name) name = "";
  Font* font;
  {
    EngineMutexScope registry(KD_MUTEX_GET_FONT);
    font = Find(name);
    if (font) {
      if (!IsPlaceholder(name)) {
        if (counting == Counting::kEveryCall) {
          ++font->ref_count;
          KDI_TraceReferenceCount("'%s' ref count++: now %d", name, int(font->ref_count));
        } else if (!(font->flags & KD_RESOURCE_COUNTED_BY_GET)) {
          ++font->ref_count;
          font->flags |= KD_RESOURCE_COUNTED_BY_GET;
          KDI_TraceReferenceCount("'%s' ref count++ (GetFont): now %d", name, int(font->ref_count));
        }
      }
      WaitForFill(font);
      return font;
    }
    font = TakePosition();
    if (font && !SetUp(font, name)) font = nullptr;
    if (font && counting == Counting::kOncePerRecord) {
      font->flags |= KD_RESOURCE_COUNTED_BY_GET;
      KDI_TraceReferenceCount("'%s' ref count = 1 (GetFont)", name);
    } else if (font) {
      KDI_TraceReferenceCount("'%s' ref count = 1", name);
    }
    if (font) *FillerOf(font) = KD_GetCurrentThreadId();
  }
  if (!font) {
    KD_PrintPopup(KD_LOG_WARNING, " ! Kalde out of free fonts.\n");
    return nullptr;
  }
  // Filled outside GET_FONT, so a long load does not hold up other lookups.
  if (counting == Counting::kOncePerRecord) {
    KD_PrintEx(KD_LOG_INFO, "..caching font '%s'\n", name);
  } else {
    KD_PrintEx(KD_LOG_INFO, "..caching font '%s' ", name);
  }
  Fill(font);
  if (g_kd && g_kd->KDI_RecreateFontAtlas) {
    g_kd->KDI_RecreateFontAtlas(font);
  } else {
    KDI_RecreateFontAtlas(font);
  }
  EngineMutexScope registry(KD_MUTEX_GET_FONT);
  *FillerOf(font) = 0;
  return font;
}

}  // namespace

Font* KD_GetFont(const char* name) { return Acquire(name, Counting::kOncePerRecord); }

Font* KD_LoadFont(const char* name) { return Acquire(name, Counting::kEveryCall); }

void KD_ReleaseFont(Font* font) {
  if (!font) {
    KD_PrintEx(KD_LOG_WARNING, "Trying to release a null font.\n");
    return;
  }
  EngineMutexScope registry(KD_MUTEX_GET_FONT);
  // A font is not freed or counted down while another thread still fills it.
  WaitForFill(font);
  if (!font->name) return;
  if (!KDI_ReferenceCountingOn()) {
    KDI_FONTS_ReleaseFont(font);
    return;
  }
  --font->ref_count;
  KDI_TraceReferenceCount("ReleaseFont '%s' ref count--: now %d", font->name, int(font->ref_count));
  if ((font->flags & KD_RESOURCE_COUNTED_BY_GET) && font->ref_count == 0)
    KD_PrintPopup(KD_LOG_WARNING,
                  "Releasing font '%s' too many times: ref counting will get messed up. NOTE: font has been accessed "
                  "using GetFont which increses ref count by 1 once.",
                  font->name);
  if (font->ref_count > 0) return;
  if (font->ref_count == 0) {
    KD_PrintEx(KD_LOG_INFO, "Hibernating Font '%s'..\n", font->name);
    return;
  }
  font->ref_count = 0;
  KD_PrintPopup(KD_LOG_WARNING, "Font '%s' reference count less than zero.\n", font->name);
}
