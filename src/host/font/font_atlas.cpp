#include "font/font_atlas.h"

#include <cstdlib>
#include <cstring>

#include "core/engine.h"
#include "data/mutexes.h"
#include "font/font_records.h"
#include "image/atlas_packer.h"
#include "image/image_memory.h"
#include "log/print.h"
#include "resources/bitmap_hardware.h"
#include "resources/fonts.h"
#include "resources/resource_queues.h"

namespace {

constexpr int32_t kMaxAtlasGlyphs = 4096;

bool HasImage(const Glyph& glyph) {
  return glyph.bitmap.pixels && glyph.bitmap.width > 0 && glyph.bitmap.height > 0;
}

// A glyph has a place in the atlas when packing gave it texture coordinates.
bool IsPacked(const Glyph& glyph) {
  return HasImage(glyph) && (glyph.bitmap.hw.u1 > glyph.bitmap.hw.u0 || glyph.bitmap.hw.v1 > glyph.bitmap.hw.v0);
}

// Gives the atlas texture back (once: every glyph only copies it) and makes every glyph forget it.
void ReleaseAtlasTexture(Font* font) {
  if (font->atlas.hw.ready) KDI_ReleaseBitmapHardware(&font->atlas);
  KDI_ForgetTexture(&font->atlas.hw);
  for (int32_t i = 0; font->glyphs && i < font->glyph_count; ++i) KDI_ForgetTexture(&font->glyphs[i].bitmap.hw);
}

// LATIN-1 fonts drawn with only capitals: each missing lower-case letter becomes a copy of its
// capital, with pixels and a kerning row of its own, and kerns like it everywhere.
void BorrowCapitals(Font* font) {
  if (font->utf8 || font->glyph_count != 256 || !font->glyphs) return;
  bool borrowed[26] = {};
  for (int c = 'a'; c <= 'z'; ++c) {
    Glyph& lower = font->glyphs[c];
    const Glyph& upper = font->glyphs[c - 32];
    if (lower.bitmap.pixels || !HasImage(upper)) continue;
    int8_t* row = KDI_OwnKerningRow(font, &lower);
    uint32_t* pixels = KDI_AllocatePixels(upper.bitmap.width, upper.bitmap.height);
    if (!row || !pixels) {
      KDI_FreePixels(pixels);
      continue;
    }
    memcpy(pixels, upper.bitmap.pixels, size_t(upper.bitmap.width) * size_t(upper.bitmap.height) * 4);
    if (upper.kern) {
      memcpy(row, upper.kern, 256);
    } else {
      memset(row, 0, 256);
    }
    uint32_t code = lower.code;
    lower = upper;
    lower.code = code;
    lower.kern = row;
    lower.bitmap.pixels = pixels;
    borrowed[c - 'a'] = true;
  }
  for (int32_t g = 0; g < 256; ++g) {
    // The shared row of zeros reads the same for every letter already.
    if (!KDI_OwnsKerningRow(font, &font->glyphs[g])) continue;
    int8_t* row = font->glyphs[g].kern;
    for (int c = 'a'; c <= 'z'; ++c) {
      if (borrowed[c - 'a']) row[c] = row[c - 32];
    }
  }
}

}  // namespace

kd_bool KDI_RecreateFontAtlas(Font* font) {
  if (!font) return 0;
  // The whole rebuild holds the registry lock, as the drain's upload of a queued atlas does: a
  // font rebuilt on a worker would otherwise repack the atlas pixels while the main thread
  // uploads them.
  EngineMutexScope registry(KD_MUTEX_GET_FONT);
  if (font->height < 1 || !font->glyphs) return 0;
  int32_t with_images = 0;
  for (int32_t i = 0; i < font->glyph_count; ++i) with_images += HasImage(font->glyphs[i]) ? 1 : 0;
  if (with_images > kMaxAtlasGlyphs) {
    KD_PrintPopup(KD_LOG_WARNING,
                  "KDI_RecreateFontAtlas too many glyphs (%d) in font '%s' for bitmap buffer. Ignoring some of them.\n",
                  int(font->glyph_count), font->name ? font->name : "");
    with_images = kMaxAtlasGlyphs;
  }
  // The renderer's start rebuilds every font's atlas: nothing can be uploaded before it, but text
  // can already be measured.
  if (!g_core.renderer_started || with_images == 0) {
    BorrowCapitals(font);
    return 1;
  }

  Bitmap** collected = static_cast<Bitmap**>(malloc(sizeof(Bitmap*) * size_t(with_images)));
  if (!collected) return 1;
  {
    EngineMutexScope hardware(KD_MUTEX_GFX_HW);
    ReleaseAtlasTexture(font);
  }
  int32_t count = 0;
  for (int32_t i = 0; i < font->glyph_count; ++i) {
    Bitmap* bitmap = &font->glyphs[i].bitmap;
    // Glyphs past the limit lose their place, so they are never drawn from someone else's.
    bitmap->hw.u0 = bitmap->hw.v0 = bitmap->hw.u1 = bitmap->hw.v1 = 0.0f;
    if (HasImage(font->glyphs[i]) && count < with_images) collected[count++] = bitmap;
  }
  bool packed = KDI_TryPackBitmaps(&font->atlas, collected, count);
  free(collected);
  if (!packed) return 1;

  {
    EngineMutexScope hardware(KD_MUTEX_GFX_HW);
    font->atlas.load_state = KD_LOAD_LOADING;
    KDI_UploadFontAtlas(font);
  }
  BorrowCapitals(font);
  return 1;
}

void KDI_UploadFontAtlas(Font* font) {
  if (!KDI_MayCallRenderer()) {
    KDI_QueueFontAtlasUpload(font);
    return;
  }
  // Retries a lost renderer for up to a second, and leaves the atlas not ready without one.
  KDI_UploadBitmapPixels(&font->atlas);
  const BitmapHardwareData& atlas = font->atlas.hw;
  for (int32_t i = 0; i < font->glyph_count; ++i) {
    Glyph& glyph = font->glyphs[i];
    if (!IsPacked(glyph)) continue;
    BitmapHardwareData& block = glyph.bitmap.hw;
    block.ready = atlas.ready;
    block.texture_width = atlas.texture_width;
    block.texture_height = atlas.texture_height;
    block.texture = atlas.texture;
    memcpy(block.private_words, atlas.private_words, sizeof block.private_words);
  }
  font->atlas.load_state = KD_LOAD_READY;
}

void KDI_UploadQueuedFontAtlas(Font* font) {
  EngineMutexScope registry(KD_MUTEX_GET_FONT);
  if (!font->name || font->atlas.load_state != KD_LOAD_LOADING) return;
  EngineMutexScope hardware(KD_MUTEX_GFX_HW);
  KDI_UploadFontAtlas(font);
}

void KDI_FONTS_ReleaseFont(Font* font) {
  if (!font) {
    KD_PrintPopup(KD_LOG_WARNING, "Trying to release null font in KDI_FONTS_ReleaseFont.");
    return;
  }
  KD_PrintEx(KD_LOG_INFO, "Releasing font '%s'...\n", font->name ? font->name : "");
  KDI_RemoveQueuedFontUpload(font);
  {
    EngineMutexScope hardware(KD_MUTEX_GFX_HW);
    ReleaseAtlasTexture(font);
  }
  KDI_FreeGlyphTable(font->glyphs, font->glyph_count);
  KDI_FreePixels(font->atlas.pixels);
  free(font->atlas.name);
  free(font->name);
  memset(font, 0, sizeof *font);
}
