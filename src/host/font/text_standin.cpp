// Stand-in until text drawing lands: nothing is drawn and every text measures 0.
#include "font/text.h"

void KD_SetTextFlags(int32_t) {}
void KD_SetTextWidth(float) {}
void KD_SetTextTransform(float, float, float) {}
float KD_PrintText(Font*, float, float, const char*, ...) { return 0.0f; }
void KD_MeasureText(Font*, float* width, float* height, const char*, ...) {
  if (width) *width = 0.0f;
  if (height) *height = 0.0f;
}
float KD_GetTextWidth(Font*, const char*, ...) { return 0.0f; }
float KD_GetTextHeight(Font*, const char*, ...) { return 0.0f; }
