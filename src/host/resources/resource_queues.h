// Work other threads hand to the main thread: texture releases, bitmap uploads, render-target
// creation and font atlas uploads, queued under RESOURCE_QUEUE (EngineCore's three queues).
//
// RESOURCE_QUEUE is the innermost of the resource locks: every function here takes it only for
// the queue operation itself and calls nothing else while holding it.
#pragma once

#include "kalde/kalde.h"

// Once per frame on the main thread while the host and the renderer are ready: releases every
// queued texture, then uploads fonts and bitmaps for at most 50 ms; what is left stays queued.
void KDI_DrainResourceQueues();

// The upload queue. A bitmap is in it at most once: queueing one that is there already does
// nothing. False only when memory is short.
bool KDI_QueueBitmapUpload(Bitmap* bitmap);
// True when the bitmap was queued (it is taken out; the others keep their order).
bool KDI_RemoveQueuedUpload(Bitmap* bitmap);
bool KDI_IsUploadQueued(const Bitmap* bitmap);

// The release queue: a heap copy of the block waits for the next drain. False when memory is short.
bool KDI_QueueHardwareRelease(const BitmapHardwareData* block);
// Releases every queued block now (the caller holds GFX_HW and runs on the main thread): used
// before a renderer shuts down, as its textures must not outlive it.
void KDI_ReleaseQueuedHardwareData(RendImp* renderer);

// The font upload queue, for fonts loaded off the main thread.
bool KDI_QueueFontAtlasUpload(Font* font);
bool KDI_RemoveQueuedFontUpload(Font* font);
