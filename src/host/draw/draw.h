// The drawing front: colour, alpha, blend and filter modes, sprites and primitives, all
// forwarded to the render implementation.
#pragma once

#include <stdint.h>

#include "kalde/kalde.h"

// PreInit: white, opaque, alpha blending, no render target.
void KDI_SetDrawingDefaults();

void KD_SetBlendMode(int32_t mode);
void KD_SetFilterMode(int32_t mode);
void KD_SetColor(float red, float green, float blue);
void KD_SetAlpha(float alpha);
void KD_DrawBitmap(Bitmap* bitmap, float x, float y);
void KD_DrawBitmapRotated(Bitmap* bitmap, float center_x, float center_y, float angle, float scale);
void KD_DrawBitmapBeam(Bitmap* bitmap, const float* start2, const float* end2, float start_width, float end_width,
                       const float* start_color4, const float* end_color4);
void KD_DrawBitmapPart(Bitmap* bitmap, float x, float y, float left, float top, float right, float bottom);
void KD_DrawRect(float x, float y, float width, float height);
void KD_DrawLine(float x1, float y1, float x2, float y2);
void KD_DrawBitmapQuad(Bitmap* bitmap, const RenderVertex* quad);
int32_t KD_DrawRawQuad(Bitmap* bitmap, const RenderVertex* quad);
