#include "resources/resource_queues.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/engine.h"
#include "data/mutexes.h"
#include "draw/transform.h"
#include "log/print.h"
#include "resources/bitmap_hardware.h"
#include "resources/fonts.h"

namespace {

// Uploads per frame stop once this much time has gone since the drain began (checked after
// each entry, so every frame makes progress); releases are never limited.
constexpr uint32_t kUploadBudgetMs = 50;
constexpr int32_t kFirstCapacity = 32;

void** Items(const KdArray& queue) { return static_cast<void**>(queue.items); }

int32_t IndexOf(const KdArray& queue, const void* item) {
  for (int32_t i = 0; i < queue.count; ++i)
    if (Items(queue)[i] == item) return i;
  return -1;
}

// The engine's growth rule: room for 32 at first, then the larger of twice that and count + 1.
bool Append(KdArray& queue, void* item) {
  if (queue.count >= queue.capacity) {
    int32_t capacity = queue.capacity == 0 ? kFirstCapacity : queue.capacity * 2;
    if (capacity < queue.count + 1) capacity = queue.count + 1;
    void* grown = realloc(queue.items, sizeof(void*) * static_cast<size_t>(capacity));
    if (!grown) return false;
    queue.items = grown;
    queue.capacity = capacity;
  }
  Items(queue)[queue.count++] = item;
  return true;
}

bool AppendUnique(KdArray& queue, void* item) {
  EngineMutexScope lock(KD_MUTEX_RESOURCE_QUEUE);
  return IndexOf(queue, item) >= 0 || Append(queue, item);
}

// Takes the item out, keeping the order of the others.
bool Remove(KdArray& queue, const void* item) {
  EngineMutexScope lock(KD_MUTEX_RESOURCE_QUEUE);
  int32_t index = IndexOf(queue, item);
  if (index < 0) return false;
  memmove(Items(queue) + index, Items(queue) + index + 1, sizeof(void*) * static_cast<size_t>(queue.count - index - 1));
  --queue.count;
  return true;
}

template <typename Item>
std::vector<Item*> Copy(const KdArray& queue) {
  Item** items = reinterpret_cast<Item**>(queue.items);
  return items ? std::vector<Item*>(items, items + queue.count) : std::vector<Item*>();
}

std::vector<BitmapHardwareData*> TakeReleases() {
  EngineMutexScope lock(KD_MUTEX_RESOURCE_QUEUE);
  std::vector<BitmapHardwareData*> taken = Copy<BitmapHardwareData>(g_core.release_queue);
  g_core.release_queue.count = 0;
  return taken;
}

void ReleaseBlocks(RendImp* renderer, const std::vector<BitmapHardwareData*>& blocks) {
  for (BitmapHardwareData* block : blocks) {
    KD_Print("Freeing bitmap hardware data %dx%d.\n", static_cast<int>(block->texture_width),
             static_cast<int>(block->texture_height));
    if (renderer) renderer->ReleaseHardwareData(block);
    free(block);
  }
}

bool OverBudget(uint32_t start) { return KD_GetTime() - start > kUploadBudgetMs; }

// One entry of the upload queue, under the bitmap's lock and then GFX_HW. An entry that left the
// queue since the drain copied it (released meanwhile) is skipped. So is one whose lock another
// thread holds (a worker decoding a large picture holds it for as long as that takes): it stays
// queued for the next frame rather than stalling this one. False for such an entry.
bool UploadQueuedBitmap(Bitmap* bitmap) {
  EngineMutex* lock = bitmap->lock;
  if (lock && !KDI_TryLockMutex(lock)) return false;  // no lock: freed since, skipped below
  if (bitmap->name && KDI_IsUploadQueued(bitmap)) {
    if (bitmap->flags & KD_BITMAP_RENDER_TARGET) {
      EngineMutexScope hardware(KD_MUTEX_GFX_HW);
      RendImp* renderer = g_rendimp;
      if (renderer && g_core.renderer_ready) renderer->CreateRenderTarget(bitmap);
    } else if (bitmap->pixels || bitmap->frames) {
      {
        EngineMutexScope hardware(KD_MUTEX_GFX_HW);
        KDI_UploadBitmapPixels(bitmap);
      }
      // Pixels that cannot be read again from a file stay: they are the picture's only copy.
      if (!(bitmap->cache_mode & CACHE_SYSMEM) && (bitmap->flags & KD_BITMAP_RELOADABLE)) KDI_FreeBitmapPixels(bitmap);
    } else {
      KD_PrintEx(KD_LOG_WARNING,
                 "ResourceQueue unpacking Bitmap '%s' data is not valid anymore. Most likely it has just been released.",
                 bitmap->name);
    }
  }
  Remove(g_core.upload_queue, bitmap);
  KD_UnlockMutex(lock);
  return true;
}

}  // namespace

bool KDI_QueueBitmapUpload(Bitmap* bitmap) { return bitmap && AppendUnique(g_core.upload_queue, bitmap); }
bool KDI_RemoveQueuedUpload(Bitmap* bitmap) { return Remove(g_core.upload_queue, bitmap); }

bool KDI_IsUploadQueued(const Bitmap* bitmap) {
  EngineMutexScope lock(KD_MUTEX_RESOURCE_QUEUE);
  return IndexOf(g_core.upload_queue, bitmap) >= 0;
}

bool KDI_QueueHardwareRelease(const BitmapHardwareData* block) {
  BitmapHardwareData* copy = static_cast<BitmapHardwareData*>(malloc(sizeof *copy));
  if (!copy) return false;
  *copy = *block;
  EngineMutexScope lock(KD_MUTEX_RESOURCE_QUEUE);
  if (Append(g_core.release_queue, copy)) return true;
  free(copy);
  return false;
}

void KDI_ReleaseQueuedHardwareData(RendImp* renderer) { ReleaseBlocks(renderer, TakeReleases()); }

bool KDI_QueueFontAtlasUpload(Font* font) { return font && AppendUnique(g_core.font_upload_queue, font); }
bool KDI_RemoveQueuedFontUpload(Font* font) { return Remove(g_core.font_upload_queue, font); }

void KDI_DrainResourceQueues() {
  // A render target released by another thread while it was current: drawing goes back to the
  // screen before the next frame's drawing begins.
  KDI_ApplyRequestedScreenTarget();
  std::vector<Font*> fonts;
  std::vector<Bitmap*> bitmaps;
  {
    EngineMutexScope lock(KD_MUTEX_RESOURCE_QUEUE);
    fonts = Copy<Font>(g_core.font_upload_queue);
    bitmaps = Copy<Bitmap>(g_core.upload_queue);
  }
  std::vector<BitmapHardwareData*> releases = TakeReleases();
  uint32_t start = KD_GetTime();
  {
    EngineMutexScope hardware(KD_MUTEX_GFX_HW);
    ReleaseBlocks(g_rendimp, releases);
  }
  // Fonts take their own lock and then GFX_HW, so none is held here.
  bool over = false;
  for (Font* font : fonts) {
    if (font->name) KDI_UploadQueuedFontAtlas(font);
    KDI_RemoveQueuedFontUpload(font);
    if ((over = OverBudget(start))) break;
  }
  for (size_t i = 0; i < bitmaps.size() && !over; ++i) {
    if (UploadQueuedBitmap(bitmaps[i])) over = OverBudget(start);
  }
}
