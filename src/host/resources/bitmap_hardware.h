// Moving a bitmap's pixels to the renderer and giving its textures back: now, when the calling
// thread may call the renderer, else through the resource queues for the main thread.
#pragma once

#include "kalde/kalde.h"

// The thread rule: the main thread may call the renderer, other threads only when a renderer is
// loaded and reports itself thread-safe.
bool KDI_MayCallRenderer();

// Uploads the pixels (a plain bitmap, or a sequence's atlas or frames) or queues the bitmap for
// the next frame. A caller that may call the renderer holds GFX_HW.
void KDI_UploadBitmapPixels(Bitmap* bitmap);

// Gives back every texture the bitmap holds (its own, its atlas's, its frames') now or through
// the release queue, and takes it out of the upload queue. Every copy of a released texture is
// forgotten, so nothing draws with it; frames keep their place inside their atlas.
void KDI_ReleaseBitmapHardware(Bitmap* bitmap);
// The same with a renderer the caller already holds under GFX_HW (renderer shutdown).
void KDI_ReleaseBitmapTexturesNow(RendImp* renderer, Bitmap* bitmap);

// Queues the bitmap's own block for release and clears it; a block that is not ready is
// reported and left alone.
void KDI_QueueBitmapHardwareDataRelease(Bitmap* bitmap);

// Frees decoded pixels: a plain bitmap's, a sequence's atlas's, or every frame's.
void KDI_FreeBitmapPixels(Bitmap* bitmap);
// Frees a sequence's frames and atlas; the bitmap's own block is cleared.
void KDI_FreeSequenceData(Bitmap* bitmap);

// Forgets the texture a block holds or copies; the texture coordinates stay.
void KDI_ForgetTexture(BitmapHardwareData* block);
