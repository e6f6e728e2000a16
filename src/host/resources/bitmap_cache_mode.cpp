// What a bitmap record holds (cache modes), which frame it shows, and sending changed pixels
// again or saving them.
#include <cstdio>
#include <cstring>

#include "core/engine.h"
#include "data/mutexes.h"
#include "fs/directories.h"
#include "fs/http_cache.h"
#include "image/image_loader.h"
#include "log/print.h"
#include "resources/bitmap_hardware.h"
#include "resources/bitmap_loading.h"
#include "resources/bitmaps.h"
#include "resources/resource_queues.h"

namespace {

bool Reloadable(const Bitmap* bitmap) { return (bitmap->flags & KD_BITMAP_RELOADABLE) != 0; }

void Upload(Bitmap* bitmap) {
  if (!KDI_MayCallRenderer()) {
    KDI_UploadBitmapPixels(bitmap);  // queued for the main thread
    return;
  }
  EngineMutexScope hardware(KD_MUTEX_GFX_HW);
  KDI_UploadBitmapPixels(bitmap);
}

// The record's lock is held.
void ApplyCacheMode(Bitmap* bitmap, int32_t mode) {
  bool wants_pixels = (mode & CACHE_SYSMEM) != 0, wants_texture = (mode & CACHE_GPUMEM) != 0;
  bool atlas_has_pixels = bitmap->atlas && bitmap->atlas->pixels;
  if (Reloadable(bitmap) && (wants_pixels || wants_texture) && !bitmap->pixels && !atlas_has_pixels) {
    bitmap->load_state = KD_LOAD_NOT_LOADED;
    KDI_ResolveAndLoad(bitmap);
  }
  if (wants_texture && !bitmap->hw.ready) Upload(bitmap);
  if (Reloadable(bitmap) && !wants_pixels && (bitmap->hw.ready || !wants_texture)) KDI_FreeBitmapPixels(bitmap);
  // A texture no longer wanted goes, and so does an upload still waiting in the queue.
  if (!wants_texture && (bitmap->hw.ready || KDI_IsUploadQueued(bitmap))) KDI_ReleaseBitmapHardware(bitmap);
  // A picture the program made keeps its pixels and stays drawable once a texture is wanted again.
  if (mode == CACHE_NOTHING && Reloadable(bitmap)) {
    KDI_FreeSequenceData(bitmap);
    bitmap->load_state = KD_LOAD_NOT_LOADED;
  }
  bitmap->cache_mode = static_cast<int8_t>(mode);
}

}  // namespace

namespace {

bool Changeable(const Bitmap* bitmap) {
  return bitmap && bitmap->name && !KDI_IsPlaceholderName(bitmap->name) && !bitmap->same_as;
}

// The record's lock is held. The mode is compared with the one the record holds now, not with
// one read before the lock was taken: a load or a hibernation on another thread may have
// changed it meanwhile.
void ChangeCacheMode(Bitmap* bitmap, int32_t mode) {
  if (mode == bitmap->cache_mode) return;
  if (!Reloadable(bitmap) && !bitmap->pixels) {
    KD_PrintEx(KD_LOG_WARNING, "Bitmap '%s' not reloadable, can't change cache mode.\n", bitmap->name);
    return;
  }
  ApplyCacheMode(bitmap, mode);
}

}  // namespace

void KD_SetBitmapCacheMode(Bitmap* bitmap, int32_t mode) {
  if (!Changeable(bitmap)) return;
  EngineMutex* lock = bitmap->lock;
  KD_LockMutex(lock);
  if (bitmap->name) ChangeCacheMode(bitmap, mode);  // not released while this thread waited
  KD_UnlockMutex(lock);
}

void KDI_AddBitmapCacheMode(Bitmap* bitmap, int32_t mode) {
  if (!Changeable(bitmap)) return;
  EngineMutex* lock = bitmap->lock;
  KD_LockMutex(lock);
  if (bitmap->name) ChangeCacheMode(bitmap, bitmap->cache_mode | mode);
  KD_UnlockMutex(lock);
}

void KDI_ReapplyBitmapCacheMode(Bitmap* bitmap) {
  if (!Changeable(bitmap)) return;
  EngineMutex* lock = bitmap->lock;
  KD_LockMutex(lock);
  if (bitmap->name && bitmap->cache_mode != CACHE_NOTHING) {
    int32_t mode = bitmap->cache_mode;
    bitmap->cache_mode = CACHE_NOTHING;  // so that the mode is a change and is applied in full
    ChangeCacheMode(bitmap, mode);
  }
  KD_UnlockMutex(lock);
}

void KD_SetBitmapFrame(Bitmap* bitmap, int32_t index) {
  if (!bitmap || !bitmap->frames || bitmap->frame_count <= 0) return;
  if (index < 0) index = 0;
  const Bitmap& frame = bitmap->frames[index % bitmap->frame_count];
  bitmap->width = frame.width;
  bitmap->height = frame.height;
  bitmap->flags = static_cast<uint8_t>((bitmap->flags & ~KD_BITMAP_HAS_ALPHA) | (frame.flags & KD_BITMAP_HAS_ALPHA));
  bitmap->pixels = frame.pixels;
  bitmap->hw = frame.hw;
}

void KD_RefreshBitmap(Bitmap* bitmap) {
  if (!bitmap || !bitmap->name || KDI_IsPlaceholderName(bitmap->name)) return;
  if (strncmp(bitmap->name, "http://", 7) == 0) {
    // Loaded again from its address: the cached copy goes first.
    char cache_path[kKdMaxCachePath + 1];
    if (KDI_HttpCachePath(bitmap->name, cache_path, sizeof cache_path)) KD_DeleteFile(cache_path);
    int32_t mode = bitmap->cache_mode;
    KD_SetBitmapCacheMode(bitmap, CACHE_NOTHING);
    KD_SetBitmapCacheMode(bitmap, mode);
    return;
  }
  if (!KDI_MayCallRenderer()) {
    KD_PrintPopup(KD_LOG_WARNING,
                  "Refreshing bitmaps from another thread than main has not been tested properly yet. Not refreshing "
                  "bitmap.\n");
    return;
  }
  KD_LockMutex(bitmap->lock);
  {
    EngineMutexScope hardware(KD_MUTEX_GFX_HW);
    bitmap->load_state = KD_LOAD_LOADING;
    KDI_UploadBitmapPixels(bitmap);
    bitmap->load_state = KD_LOAD_READY;
  }
  KD_UnlockMutex(bitmap->lock);
}

kd_bool KD_SaveBitmap(Bitmap* bitmap, const char* path, int32_t quality) {
  if (!bitmap || !path) return 0;
  KD_LockMutex(bitmap->lock);
  bool saved = KDI_GetImageLoader()->SaveImage(bitmap, path, quality);
  KD_UnlockMutex(bitmap->lock);
  return saved ? 1 : 0;
}
