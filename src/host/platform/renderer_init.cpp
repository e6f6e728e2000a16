// Starting and stopping the bound renderer, and giving it back every texture after a start.
#include <cstring>
#include <vector>

#include "core/engine.h"
#include "data/mutexes.h"
#include "draw/transform.h"
#include "font/font_file.h"
#include "image/image_loader.h"
#include "log/print.h"
#include "platform/events.h"
#include "platform/plugin_loader.h"
#include "resources/bitmap_hardware.h"
#include "resources/bitmaps.h"
#include "resources/resource_queues.h"

namespace {

// Failed Init calls with the requested parameters; survives from one InitRenderer to the next
// and is reset only by a successful Init with the requested parameters.
int32_t g_init_failures = 0;
constexpr int32_t kMaxInitFailures = 2;

bool SameDisplay(const ProgramParameters& a, const ProgramParameters& b) {
  return a.width == b.width && a.height == b.height && a.windowed == b.windowed;
}

// Runs Init until it succeeds, with one rollback to the previous parameters after each failure.
// False when the renderer cannot be started.
bool StartRenderer() {
  for (;;) {
    RendImp* renderer = g_rendimp;
    if (!renderer) {
      KD_Print("Renderer doesn't exist, can't continue with init.\n");
      return false;
    }
    if (g_core.renderer_ready) {
      KD_Print("Renderer in ready state, shutting it down before new init.\n");
      KDI_ShutdownRenderer();
    }
    ProgramParameters saved = g_render_parameters;
    g_render_parameters.width = g_core.requested.width;
    g_render_parameters.height = g_core.requested.height;
    g_render_parameters.windowed = g_core.requested.windowed;
    g_core.renderer_ready = 0;
    KD_PrintEx(KD_LOG_SYSTEM, "Initializing RendImp.\n");
    KDI_NormaliseRenderParameters(&g_render_parameters);
    KD_PrintEx(KD_LOG_SYSTEM, "Initializing RendImp: %dx%d %s..\n", static_cast<int>(g_render_parameters.width),
               static_cast<int>(g_render_parameters.height), g_render_parameters.windowed ? "windowed" : "fullscreen");

    KDI_LockEngineMutex(KD_MUTEX_GFX_HW);
    if (renderer->Init(g_kd, &g_core, &g_render_parameters)) {
      g_init_failures = 0;
      KDI_UnlockEngineMutex(KD_MUTEX_GFX_HW);
      return true;
    }
    ++g_init_failures;
    if (g_init_failures > kMaxInitFailures || SameDisplay(g_render_parameters, saved)) {
      KDI_UnlockEngineMutex(KD_MUTEX_GFX_HW);
      KD_PrintPopup(KD_LOG_ERROR,
                    "Unable to initialize the renderer.\n\nPlease try updating your display adapter drivers and rebooting.\n");
      return false;
    }
    g_render_parameters = saved;
    KD_PrintEx(KD_LOG_SYSTEM, "Rolling back parms..\n");
    bool rolled_back = renderer->Init(g_kd, &g_core, &g_render_parameters);
    KDI_UnlockEngineMutex(KD_MUTEX_GFX_HW);
    if (rolled_back) return true;
  }
}

// What a new renderer must be given again, collected under the locks.
struct ReuploadWork {
  std::vector<Bitmap*> render_targets;
  std::vector<Bitmap*> bitmaps;
};

// Lock order: the bitmap registry, then GFX_HW (the upload queue is asked under RESOURCE_QUEUE
// per bitmap). Nothing here calls into the registry or the program: that happens after the locks
// are released.
ReuploadWork CollectReuploadWork() {
  ReuploadWork work;
  EngineMutexScope registry(KD_MUTEX_GET_BITMAP);
  EngineMutexScope hardware(KD_MUTEX_GFX_HW);
  KD_SetDepth(g_core.depth);
  KD_SetPerspective(g_core.perspective_near, g_core.eye_depth, g_core.perspective_far);
  int32_t count = g_core.bitmap_count < KD_MAX_BITMAPS ? g_core.bitmap_count : KD_MAX_BITMAPS;
  for (int32_t i = 0; i < count; ++i) {
    Bitmap* bitmap = &g_core.bitmaps[i];
    if (!bitmap->name || bitmap->name[0] == '!') continue;
    // A record that holds nothing is hibernating (or was loaded with CACHE_NOTHING); any other
    // is given back what its cache mode holds, whatever its count: one woken by GetBitmap, or
    // loaded while reference counting was off, is drawn with a count of 0.
    bool render_target = (bitmap->flags & KD_BITMAP_RENDER_TARGET) != 0;
    if (!render_target && bitmap->cache_mode == CACHE_NOTHING) continue;
    if (KDI_IsUploadQueued(bitmap)) {
      KD_Print("Bitmap '%s' already queued for upload.\n", bitmap->name);
      continue;
    }
    if (render_target) {
      work.render_targets.push_back(bitmap);
    } else {
      work.bitmaps.push_back(bitmap);
    }
  }
  return work;
}

void RecreateRenderTarget(Bitmap* bitmap) {
  {
    EngineMutexScope hardware(KD_MUTEX_GFX_HW);
    RendImp* renderer = g_rendimp;
    if (!bitmap->name || !renderer) return;  // released meanwhile
    renderer->CreateRenderTarget(bitmap);
  }
  KDI_SendRedrawTarget(bitmap);
  KD_SetBitmapFrame(bitmap, 0);
}

// Applies the bitmap's cache mode anew, which loads its pixels when they are gone and uploads them.
void ReloadBitmap(Bitmap* bitmap) {
  KDI_ReapplyBitmapCacheMode(bitmap);
  KD_SetBitmapFrame(bitmap, 0);
}

void RecreateFontAtlases() {
  int32_t count = g_core.font_count < KD_MAX_FONTS ? g_core.font_count : KD_MAX_FONTS;
  for (int32_t i = 0; i < count; ++i) {
    Font* font = &g_core.fonts[i];
    if (font->name) KDI_RecreateFontAtlas(font);
  }
}

void ReleaseFontHardware(RendImp* renderer, Font* font) {
  if (!font->name) return;
  if (font->atlas.hw.ready) renderer->ReleaseHardwareData(&font->atlas.hw);
  KDI_ForgetTexture(&font->atlas.hw);
  for (int32_t g = 0; font->glyphs && g < font->glyph_count; ++g) KDI_ForgetTexture(&font->glyphs[g].bitmap.hw);
}

}  // namespace

bool KDI_InitRenderer() {
  if (!StartRenderer()) return false;

  ProgramInterface* program = g_program;
  if (program) program->parameters.renderer_initialised = 1;
  g_core.pixel_order = g_rendimp->GetPixelOrder();
  // Decoders deliver pixels in the order this renderer uploads them.
  KDI_SetImagePixelOrder(g_core.pixel_order);

  ReuploadWork work = CollectReuploadWork();
  for (Bitmap* bitmap : work.render_targets) RecreateRenderTarget(bitmap);
  for (Bitmap* bitmap : work.bitmaps) ReloadBitmap(bitmap);
  RecreateFontAtlases();

  g_core.renderer_ready = 1;
  return true;
}

void KDI_ShutdownRenderer() {
  KD_PrintEx(KD_LOG_SYSTEM, "Kalde RendImp Shutdown.\n");
  RendImp* renderer = g_rendimp;
  if (!renderer) return;
  {
    // Lock order: the registry, each bitmap's own lock, then GFX_HW.
    EngineMutexScope registry(KD_MUTEX_GET_BITMAP);
    int32_t count = g_core.bitmap_count < KD_MAX_BITMAPS ? g_core.bitmap_count : KD_MAX_BITMAPS;
    for (int32_t i = 0; i < count; ++i) {
      Bitmap* bitmap = &g_core.bitmaps[i];
      if (!bitmap->name) continue;
      KD_LockMutex(bitmap->lock);
      {
        EngineMutexScope hardware(KD_MUTEX_GFX_HW);
        KDI_ReleaseBitmapTexturesNow(renderer, bitmap);
      }
      KD_UnlockMutex(bitmap->lock);
    }
  }
  {
    EngineMutexScope fonts(KD_MUTEX_GET_FONT);
    EngineMutexScope hardware(KD_MUTEX_GFX_HW);
    int32_t count = g_core.font_count < KD_MAX_FONTS ? g_core.font_count : KD_MAX_FONTS;
    for (int32_t i = 0; i < count; ++i) ReleaseFontHardware(renderer, &g_core.fonts[i]);
    // Textures queued for release by other threads belong to this renderer too.
    KDI_ReleaseQueuedHardwareData(renderer);
    renderer->Shutdown();
    g_core.renderer_ready = 0;
  }
}
