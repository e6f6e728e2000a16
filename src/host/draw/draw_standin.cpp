// Stand-in until the drawing front lands: nothing is drawn (the start-up defaults are real:
// drawing_defaults.cpp).
#include "draw/draw.h"

void KD_SetBlendMode(int32_t) {}
void KD_SetFilterMode(int32_t) {}
void KD_SetColor(float, float, float) {}
void KD_SetAlpha(float) {}
void KD_DrawBitmap(Bitmap*, float, float) {}
void KD_DrawBitmapRotated(Bitmap*, float, float, float, float) {}
void KD_DrawBitmapBeam(Bitmap*, const float*, const float*, float, float, const float*, const float*) {}
void KD_DrawBitmapPart(Bitmap*, float, float, float, float, float, float) {}
void KD_DrawRect(float, float, float, float) {}
void KD_DrawLine(float, float, float, float) {}
void KD_DrawBitmapQuad(Bitmap*, const RenderVertex*) {}
int32_t KD_DrawRawQuad(Bitmap*, const RenderVertex*) { return 0; }
