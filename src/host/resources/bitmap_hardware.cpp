#include "resources/bitmap_hardware.h"

#include <cstring>

#include "core/engine.h"
#include "data/mutexes.h"
#include "data/threads.h"
#include "image/bitmap_sequence_file.h"
#include "image/image_loader.h"
#include "log/print.h"
#include "resources/bitmaps.h"
#include "resources/resource_queues.h"

namespace {

constexpr int kRegainTries = 10;
constexpr int kRegainWaitMs = 100;

bool IsSequence(const Bitmap* bitmap) { return bitmap->frames && bitmap->frame_count > 0; }

// The renderer, waited for while another thread re-creates it. The caller holds GFX_HW, which is
// let go during each wait so that the re-creating thread can take it. The main thread does not
// wait: only it brings a renderer back, and a new renderer is given every bitmap again anyway.
RendImp* RegainRenderer() {
  RendImp* renderer = g_rendimp;
  if (renderer || KD_IsMainThread()) return renderer;
  KD_Print("Renderer implementation lost, trying to regain...\n");
  for (int attempt = 1; attempt <= kRegainTries; ++attempt) {
    KDI_UnlockEngineMutex(KD_MUTEX_GFX_HW);
    KD_Sleep(kRegainWaitMs);
    KDI_LockEngineMutex(KD_MUTEX_GFX_HW);
    renderer = g_rendimp;
    if (renderer && g_core.renderer_ready) {
      KD_Print("Renderer reclaimed at try #%d.\n", attempt);
      return renderer;
    }
  }
  return nullptr;
}

// A picture without pixels is not handed to the renderer: there is nothing to upload.
bool UploadPicture(RendImp* renderer, Bitmap* picture) { return picture->pixels && renderer->UploadBitmap(picture); }

// The atlas's texture shared by a frame, which keeps its own place (u0 to v1) inside it.
void ShareTexture(const BitmapHardwareData& atlas, BitmapHardwareData* frame) {
  frame->ready = atlas.ready;
  frame->texture_width = atlas.texture_width;
  frame->texture_height = atlas.texture_height;
  frame->texture = atlas.texture;
  memcpy(frame->private_words, atlas.private_words, sizeof frame->private_words);
}

void UploadSequence(RendImp* renderer, Bitmap* sequence) {
  Bitmap* atlas = sequence->atlas;
  if (atlas) UploadPicture(renderer, atlas);
  for (int32_t i = 0; i < sequence->frame_count; ++i) {
    Bitmap* frame = &sequence->frames[i];
    if (atlas) {
      ShareTexture(atlas->hw, &frame->hw);
    } else if (frame->same_as) {
      frame->hw = frame->same_as->hw;  // an earlier frame, done already
    } else {
      UploadPicture(renderer, frame);
    }
  }
  KD_SetBitmapFrame(sequence, sequence->frame_number);
}

// Calls give_back for every record whose block owns a texture (the atlas, each frame that is not
// a copy, or a plain bitmap itself) and forgets the texture in every block, copies included.
// Blocks that never got a texture (an upload that failed) have nothing to give back.
template <typename GiveBack>
void ReleaseTextures(Bitmap* bitmap, GiveBack give_back) {
  auto release = [&](Bitmap* owner) {
    if (owner->hw.ready && owner->hw.texture) give_back(owner);
    KDI_ForgetTexture(&owner->hw);
  };
  bool sequence = IsSequence(bitmap);
  if (bitmap->atlas) release(bitmap->atlas);
  for (int32_t i = 0; sequence && i < bitmap->frame_count; ++i) {
    Bitmap* frame = &bitmap->frames[i];
    if (bitmap->atlas || frame->same_as) {
      KDI_ForgetTexture(&frame->hw);
    } else {
      release(frame);
    }
  }
  if (sequence) {
    KDI_ForgetTexture(&bitmap->hw);
  } else {
    release(bitmap);
  }
}

}  // namespace

bool KDI_MayCallRenderer() {
  if (KD_IsMainThread()) return true;
  RendImp* renderer = g_rendimp;
  return renderer && renderer->IsThreadSafe();
}

void KDI_ForgetTexture(BitmapHardwareData* block) {
  block->ready = 0;
  block->texture_width = 0;
  block->texture_height = 0;
  block->texture = nullptr;
  memset(block->private_words, 0, sizeof block->private_words);
}

void KDI_UploadBitmapPixels(Bitmap* bitmap) {
  if (!bitmap) return;
  bool has_data = bitmap->pixels || bitmap->frames;
  if (!KDI_MayCallRenderer() && (has_data || (bitmap->flags & KD_BITMAP_RENDER_TARGET))) {
    KDI_QueueBitmapUpload(bitmap);
    return;
  }
  if (!has_data) {  // nothing was loaded: queueing it would only fail a frame later
    KD_PrintEx(KD_LOG_WARNING, "Unable to upload bitmap '%s' to renderer.\n", KDI_BitmapNameForLog(bitmap));
    return;
  }
  RendImp* renderer = RegainRenderer();
  if (!renderer) return;
  if (IsSequence(bitmap)) {
    UploadSequence(renderer, bitmap);
  } else if (!UploadPicture(renderer, bitmap)) {
    KD_PrintEx(KD_LOG_WARNING, "Unable to upload bitmap '%s' to renderer.\n", KDI_BitmapNameForLog(bitmap));
  }
}

void KDI_ReleaseBitmapTexturesNow(RendImp* renderer, Bitmap* bitmap) {
  ReleaseTextures(bitmap, [renderer](Bitmap* owner) { renderer->ReleaseHardwareData(&owner->hw); });
}

void KDI_ReleaseBitmapHardware(Bitmap* bitmap) {
  if (!bitmap || !bitmap->name || KDI_IsPlaceholderName(bitmap->name)) return;
  if (KDI_RemoveQueuedUpload(bitmap))
    KD_PrintEx(KD_LOG_WARNING, "Bitmap '%s' still in hardware upload queue. Removing it.", bitmap->name);
  if (!KDI_MayCallRenderer()) {
    ReleaseTextures(bitmap, [](Bitmap* owner) { KDI_QueueBitmapHardwareDataRelease(owner); });
    return;
  }
  EngineMutexScope hardware(KD_MUTEX_GFX_HW);
  RendImp* renderer = RegainRenderer();
  if (renderer) {
    KDI_ReleaseBitmapTexturesNow(renderer, bitmap);
  } else {
    ReleaseTextures(bitmap, [](Bitmap*) {});  // they went with the renderer
  }
}

void KDI_QueueBitmapHardwareDataRelease(Bitmap* bitmap) {
  if (!bitmap) return;
  if (!bitmap->hw.ready) {
    KD_PrintPopup(KD_LOG_WARNING, "KDI_QueueBitmapHardwareDataRelease: Bitmap '%s' hw data is not ready. No reason to release.",
                  KDI_BitmapNameForLog(bitmap));
    return;
  }
  KDI_QueueHardwareRelease(&bitmap->hw);
  memset(&bitmap->hw, 0, sizeof bitmap->hw);
}

void KDI_FreeBitmapPixels(Bitmap* bitmap) {
  if (!bitmap) return;
  ImageLoader* loader = KDI_GetImageLoader();
  if (!IsSequence(bitmap)) {
    loader->FreeImage(bitmap);
    return;
  }
  if (bitmap->atlas) loader->FreeImage(bitmap->atlas);
  // Every frame's pixels are a block of its own, repeated frames' too.
  for (int32_t i = 0; i < bitmap->frame_count; ++i) loader->FreeImage(&bitmap->frames[i]);
  bitmap->pixels = nullptr;  // it showed one of the frames
}

void KDI_FreeSequenceData(Bitmap* bitmap) {
  if (!bitmap || !bitmap->name || KDI_IsPlaceholderName(bitmap->name)) return;
  KDI_FreeSequenceFramesAndAtlas(bitmap);
  memset(&bitmap->hw, 0, sizeof bitmap->hw);
}
