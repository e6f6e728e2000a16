// Stand-in until the bitmap registry lands: no bitmap is ever made.
#include "resources/bitmaps.h"

Bitmap* KD_GetBitmap(const char*) { return nullptr; }
Bitmap* KD_GetBitmapEx(const char*, int32_t) { return nullptr; }
Bitmap* KD_LoadBitmap(const char*, int32_t) { return nullptr; }
void KD_ReleaseBitmap(Bitmap*) {}
kd_bool KD_SaveBitmap(Bitmap*, const char*, int32_t) { return 0; }
void KD_RefreshBitmap(Bitmap*) {}
void KD_SetBitmapCacheMode(Bitmap*, int32_t) {}
Bitmap* KD_CreateBitmap(const char*, int32_t, int32_t, int32_t) { return nullptr; }
void KD_SetBitmapFrame(Bitmap*, int32_t) {}
