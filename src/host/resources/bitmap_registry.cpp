// Finding, creating, counting and releasing the records of the bitmap table.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/config.h"
#include "core/engine.h"
#include "data/mutexes.h"
#include "draw/transform.h"
#include "image/image_memory.h"
#include "log/print.h"
#include "resources/bitmap_hardware.h"
#include "resources/bitmaps.h"
#include "resources/resource_queues.h"

namespace {

constexpr int16_t kMaxReferences = 4096;
const char* const kOutOfBitmaps = " ! Kalde out of free bitmaps.\n";

bool Usable(const Bitmap* bitmap) { return bitmap && bitmap->name && !KDI_IsPlaceholderName(bitmap->name); }

EngineMutex* SharedBitmapLock() { return g_core.named_mutexes[KD_MUTEX_SHARED_BITMAP]; }

bool ReferenceCountPopupsSilenced() { return KDI_IsFeatureOn("DISABLE_REFERENCE_COUNT_ERROR_POPUPS"); }

// A null name is "!NONE"; a leading "/" is refused (names are relative to the search paths).
const char* ApplyNameRule(const char* name) {
  if (!name) return "!NONE";
  if (name[0] == '/') {
    KD_PrintPopup(KD_LOG_WARNING, "Bitmap '%s' name path starting with '/'. Not allowed.", name);
    return name + 1;
  }
  return name;
}

int32_t UsedCount() { return g_core.bitmap_count < KD_MAX_BITMAPS ? g_core.bitmap_count : KD_MAX_BITMAPS; }

// The caller holds GET_BITMAP. Searches the whole used range: free positions may lie between.
Bitmap* FindByName(const char* name) {
  for (int32_t i = 0; i < UsedCount(); ++i) {
    Bitmap* bitmap = &g_core.bitmaps[i];
    if (bitmap->name && strcmp(bitmap->name, name) == 0) return bitmap;
  }
  return nullptr;
}

// The first free position (the count when none is free) set up for the name. Null when the table
// is full or memory is short; the caller holds GET_BITMAP and reports a full table once it has
// let go of it (ReportFullTable).
Bitmap* ClaimRecord(const char* name, bool* table_full) {
  int32_t position = 0;
  while (position < UsedCount() && g_core.bitmaps[position].name) ++position;
  *table_full = position >= KD_MAX_BITMAPS;
  char* copy = *table_full ? nullptr : strdup(name);
  if (!copy) return nullptr;
  if (position == g_core.bitmap_count) ++g_core.bitmap_count;
  Bitmap* bitmap = &g_core.bitmaps[position];
  memset(bitmap, 0, sizeof *bitmap);
  bitmap->name = copy;
  bitmap->load_state = KD_LOAD_NOT_LOADED;
  bitmap->lock = SharedBitmapLock();
  bitmap->ref_count = 1;
  return bitmap;
}

Bitmap* ReportUnclaimed(const char* name, bool table_full) {
  if (table_full) {
    KD_PrintPopup(KD_LOG_WARNING, "%s", kOutOfBitmaps);
  } else {
    KD_PrintEx(KD_LOG_ERROR, "Out of memory for bitmap '%s'.\n", name);
  }
  return nullptr;
}

// One more reference from LoadBitmap or CreateBitmap; the caller holds GET_BITMAP.
void CountReference(Bitmap* bitmap) {
  if (KDI_IsPlaceholderName(bitmap->name)) return;
  ++bitmap->ref_count;
  KDI_TraceReferenceCount("'%s' ref count++: now %d", bitmap->name, static_cast<int>(bitmap->ref_count));
  if (bitmap->ref_count > kMaxReferences) {
    bitmap->ref_count = kMaxReferences;
    KD_PrintPopup(KD_LOG_WARNING, "Bitmap '%s' reference count suspiciously high: capping at %d.\n", bitmap->name,
                  static_cast<int>(kMaxReferences));
  }
}

// A new record for a file bitmap, loaded and shown at frame 0 unless the mode is CACHE_NOTHING
// (then it waits with count 0). Entered holding GET_BITMAP, which is released here.
Bitmap* CreateFileRecord(const char* name, int32_t mode, uint8_t flags) {
  KD_Print("..caching bitmap '%s'", name);
  bool table_full = false;
  Bitmap* bitmap = ClaimRecord(name, &table_full);
  if (!bitmap) {
    KDI_UnlockEngineMutex(KD_MUTEX_GET_BITMAP);
    return ReportUnclaimed(name, table_full);
  }
  bitmap->flags |= flags;
  KD_LockMutex(bitmap->lock);
  KDI_UnlockEngineMutex(KD_MUTEX_GET_BITMAP);
  bitmap->cache_mode = CACHE_NOTHING;
  bitmap->pack_mode = static_cast<int16_t>(g_core.default_pack_mode);
  if (mode == CACHE_NOTHING) {
    bitmap->ref_count = 0;
    bitmap->flags &= static_cast<uint8_t>(~KD_BITMAP_COUNTED_BY_GET);
    KDI_TraceReferenceCount("'%s' ref count = 0 (CACHE_NOTHING)", bitmap->name);
    KD_UnlockMutex(bitmap->lock);
    return bitmap;
  }
  KDI_TraceReferenceCount("'%s' ref count = 1", bitmap->name);
  KD_UnlockMutex(bitmap->lock);
  KD_SetBitmapCacheMode(bitmap, mode);
  KD_SetBitmapFrame(bitmap, 0);
  return bitmap;
}

// Looks the name up. A known record is returned with GET_BITMAP still held (*known set) unless
// the mode is CACHE_FIND_ONLY; an unknown name gets a new record, loaded as the mode asks, unless
// the mode is CACHE_FIND_ONLY (then null).
Bitmap* FindOrCreate(const char* name, int32_t mode, uint8_t flags, bool* known) {
  name = ApplyNameRule(name);
  KDI_LockEngineMutex(KD_MUTEX_GET_BITMAP);
  Bitmap* bitmap = FindByName(name);
  *known = bitmap && mode != CACHE_FIND_ONLY;
  if (*known) return bitmap;
  if (bitmap || mode == CACHE_FIND_ONLY) {
    KDI_UnlockEngineMutex(KD_MUTEX_GET_BITMAP);
    return bitmap;
  }
  return CreateFileRecord(name, mode, flags);
}

bool SizeAcceptable(const char* name, int32_t width, int32_t height) {
  if (width > 0 && height > 0 && KDI_ImageSizeAcceptable(width, height)) return true;
  KD_PrintEx(KD_LOG_WARNING, "KD_CreateBitmap: bitmap '%s' can't be %dx%d pixels.\n", name, static_cast<int>(width),
             static_cast<int>(height));
  return false;
}

// A render target gets its texture now when this thread may call the renderer, else in the next frame.
void CreateRenderTargetTexture(Bitmap* bitmap) {
  bitmap->flags |= KD_BITMAP_RENDER_TARGET;
  if (!KDI_MayCallRenderer()) {
    KDI_QueueBitmapUpload(bitmap);
    return;
  }
  EngineMutexScope hardware(KD_MUTEX_GFX_HW);
  RendImp* renderer = g_rendimp;
  if (renderer && g_core.renderer_ready) renderer->CreateRenderTarget(bitmap);
}

// The record's data and position go; the caller holds GET_BITMAP.
void FreeRecord(Bitmap* bitmap) {
  EngineMutex* lock = bitmap->lock;
  KD_LockMutex(lock);
  bitmap->load_state = KD_LOAD_FREE;
  KDI_ReleaseBitmapHardware(bitmap);
  KDI_FreeBitmapPixels(bitmap);
  KDI_FreeSequenceData(bitmap);
  free(bitmap->file_name);
  bitmap->file_name = nullptr;
  free(bitmap->name);
  bitmap->name = nullptr;
  bitmap->ref_count = 0;
  KD_UnlockMutex(lock);
  if (lock && lock != SharedBitmapLock()) KD_FreeMutex(lock);
  bitmap->lock = nullptr;
}

// With reference counting: one reference less. True when the release is done with that (the
// record is still held, hibernates, or was over-released); false when it is to be freed.
// Entered holding GET_BITMAP; released here when done.
bool CountRelease(Bitmap* bitmap) {
  --bitmap->ref_count;
  KDI_TraceReferenceCount("ReleaseBitmap: '%s' ref count--: now %d", bitmap->name, static_cast<int>(bitmap->ref_count));
  if ((bitmap->flags & KD_BITMAP_COUNTED_BY_GET) && bitmap->ref_count == 0 && !ReferenceCountPopupsSilenced())
    KD_PrintPopup(KD_LOG_WARNING,
                  "Releasing bitmap '%s' too many times: ref counting will get messed up. NOTE: bitmap has been "
                  "accessed using GetBitmap which increses ref count by 1 once.",
                  bitmap->name);
  if (bitmap->ref_count > 0) {
    KDI_UnlockEngineMutex(KD_MUTEX_GET_BITMAP);
    return true;
  }
  if (bitmap->ref_count < 0) {
    bitmap->ref_count = 0;
    if (!ReferenceCountPopupsSilenced())
      KD_PrintPopup(KD_LOG_WARNING, "Bitmap '%s' reference count less than zero.\n", bitmap->name);
    KDI_UnlockEngineMutex(KD_MUTEX_GET_BITMAP);
    return true;
  }
  if (bitmap->flags & KD_BITMAP_RELOADABLE) {
    // Hibernated before GET_BITMAP is let go: a get or load on another thread that counts the
    // record up in between would otherwise find it loaded, and then lose it to this hibernation.
    KD_Print("Hibernating bitmap '%s'..\n", bitmap->name);
    KD_SetBitmapCacheMode(bitmap, CACHE_NOTHING);
    KDI_UnlockEngineMutex(KD_MUTEX_GET_BITMAP);
    return true;
  }
  return false;
}

}  // namespace

bool KDI_IsPlaceholderName(const char* name) { return name && name[0] == '!'; }

void KDI_TraceReferenceCount(const char* format, ...) {
  if (!g_print_reference_count_changes) return;
  char text[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  KD_Print("%s", text);
}

Bitmap* KD_LoadBitmap(const char* name, int32_t mode) {
  bool known = false;
  Bitmap* bitmap = FindOrCreate(name, mode, KD_BITMAP_RELOADABLE, &known);
  if (!known) return bitmap;
  if (mode != CACHE_NOTHING) CountReference(bitmap);
  KDI_UnlockEngineMutex(KD_MUTEX_GET_BITMAP);
  KDI_AddBitmapCacheMode(bitmap, mode);
  return bitmap;
}

Bitmap* KD_GetBitmapEx(const char* name, int32_t mode) {
  bool known = false;
  Bitmap* bitmap = FindOrCreate(name, mode, KD_BITMAP_RELOADABLE | KD_BITMAP_COUNTED_BY_GET, &known);
  if (!known) return bitmap;
  if (mode == CACHE_NOTHING) {
    KDI_UnlockEngineMutex(KD_MUTEX_GET_BITMAP);
    return bitmap;
  }
  // GetBitmap counts one reference per record, once.
  if (!KDI_IsPlaceholderName(bitmap->name) && !(bitmap->flags & KD_BITMAP_COUNTED_BY_GET)) {
    ++bitmap->ref_count;
    bitmap->flags |= KD_BITMAP_COUNTED_BY_GET;
    KDI_TraceReferenceCount("'%s' ref count++ (GetBitmap): now %d", bitmap->name, static_cast<int>(bitmap->ref_count));
  }
  int32_t held = bitmap->cache_mode;
  KDI_UnlockEngineMutex(KD_MUTEX_GET_BITMAP);
  if (mode & ~held) KDI_AddBitmapCacheMode(bitmap, mode);
  return bitmap;
}

Bitmap* KD_GetBitmap(const char* name) { return KD_GetBitmapEx(name, g_core.default_cache_mode); }

Bitmap* KD_CreateBitmap(const char* name, int32_t width, int32_t height, int32_t kind) {
  if (!name) name = "";
  KDI_LockEngineMutex(KD_MUTEX_GET_BITMAP);
  // Unnamed pictures are each their own; a named one is shared wherever it lies in the table,
  // whatever size this call asks for.
  Bitmap* bitmap = name[0] ? FindByName(name) : nullptr;
  if (bitmap) {
    CountReference(bitmap);
    KDI_UnlockEngineMutex(KD_MUTEX_GET_BITMAP);
    return bitmap;
  }
  if (!SizeAcceptable(name, width, height)) {
    KDI_UnlockEngineMutex(KD_MUTEX_GET_BITMAP);
    return nullptr;
  }
  KD_Print("..creating bitmap '%s' (%dx%d)\n", name, static_cast<int>(width), static_cast<int>(height));
  bool render_target = kind == KD_BITMAP_KIND_RENDER_TARGET;
  // The program fills the picture; until then it is transparent black.
  uint32_t* pixels = render_target ? nullptr : KDI_AllocatePixels(width, height);
  bool table_full = false;
  bitmap = (render_target || pixels) ? ClaimRecord(name, &table_full) : nullptr;
  if (!bitmap) {
    KDI_UnlockEngineMutex(KD_MUTEX_GET_BITMAP);
    KDI_FreePixels(pixels);
    return ReportUnclaimed(name, table_full);
  }
  KDI_TraceReferenceCount("'%s' ref count = 1", bitmap->name);
  KD_LockMutex(bitmap->lock);
  KDI_UnlockEngineMutex(KD_MUTEX_GET_BITMAP);
  bitmap->flags &= static_cast<uint8_t>(~KD_BITMAP_RELOADABLE);
  bitmap->width = bitmap->source_width = width;
  bitmap->height = bitmap->source_height = height;
  bitmap->pack_mode = NO_PADDING;
  if (render_target) {
    CreateRenderTargetTexture(bitmap);
  } else {
    memset(pixels, 0, static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    bitmap->pixels = pixels;
    bitmap->cache_mode = CACHE_SYSMEM | CACHE_GPUMEM;
  }
  bitmap->load_state = KD_LOAD_READY;
  KD_UnlockMutex(bitmap->lock);
  return bitmap;
}

void KD_ReleaseBitmap(Bitmap* bitmap) {
  if (!Usable(bitmap)) return;
  if (bitmap == g_core.render_target) {
    KD_PrintPopup(KD_LOG_WARNING,
                  "KD_ReleaseBitmap: Releasing current render target bitmap '%s' is not allowed. Please fix your "
                  "application code to first set the render target to NULL.\n",
                  bitmap->name);
    // The switch calls the renderer and changes the main thread's transforms: another thread
    // leaves it to the main thread's next frame.
    if (KD_IsMainThread()) {
      KD_SetRenderTarget(nullptr);
    } else {
      KDI_RequestScreenTarget(bitmap);
    }
  }
  KDI_LockEngineMutex(KD_MUTEX_GET_BITMAP);
  if (!bitmap->name) {  // released by another thread meanwhile
    KDI_UnlockEngineMutex(KD_MUTEX_GET_BITMAP);
    return;
  }
  if (KDI_ReferenceCountingOn() && CountRelease(bitmap)) return;
  KD_Print("Releasing bitmap '%s'..\n", bitmap->name);
  if (!KDI_MayCallRenderer()) {
    KD_PrintPopup(KD_LOG_ERROR, "KD_ReleaseBitmap '%s' without reference counting is not possible from non-main thread.\n",
                  bitmap->name);
  } else if (bitmap->load_state == KD_LOAD_FREE) {
    KD_PrintEx(KD_LOG_WARNING, "Trying to release null bitmap.\n");
  } else {
    FreeRecord(bitmap);
  }
  KDI_UnlockEngineMutex(KD_MUTEX_GET_BITMAP);
}
