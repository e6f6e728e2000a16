// The bitmap registry: bitmaps shared by name and counted by reference (kd entries 82 to 90).
// The 768 records live in EngineCore; a record's pointer stays valid for the whole run.
//
// Lock order: GET_BITMAP (the table), then a record's lock (its loading and uploading), then
// GFX_HW (renderer calls), then RESOURCE_QUEUE.
#pragma once

#include <stdint.h>

#include "kalde/kalde.h"

Bitmap* KD_GetBitmap(const char* name);
Bitmap* KD_GetBitmapEx(const char* name, int32_t cache_mode);
Bitmap* KD_LoadBitmap(const char* name, int32_t cache_mode);
void KD_ReleaseBitmap(Bitmap* bitmap);
kd_bool KD_SaveBitmap(Bitmap* bitmap, const char* path, int32_t quality);
void KD_RefreshBitmap(Bitmap* bitmap);
void KD_SetBitmapCacheMode(Bitmap* bitmap, int32_t mode);
Bitmap* KD_CreateBitmap(const char* name, int32_t width, int32_t height, int32_t kind);
void KD_SetBitmapFrame(Bitmap* bitmap, int32_t index);

// SetBitmapCacheMode with the record's mode OR mode, the record's mode read under its lock (so
// that a load or hibernation finishing on another thread is not undone).
void KDI_AddBitmapCacheMode(Bitmap* bitmap, int32_t mode);
// Applies the record's cache mode anew, as if from nothing held (a new renderer needs every
// texture again). Records that hold nothing (hibernating) are left alone.
void KDI_ReapplyBitmapCacheMode(Bitmap* bitmap);

// Names beginning with "!" are placeholders: never loaded, never counted after creation, never
// released.
bool KDI_IsPlaceholderName(const char* name);

// Reference-count changes are logged when the feature PRINT_REFERENCE_COUNT_CHANGES is on.
void KDI_TraceReferenceCount(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));
