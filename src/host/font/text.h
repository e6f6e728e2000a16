// Text drawing and measuring.
#pragma once

#include <stdint.h>

#include "kalde/kalde.h"

void KD_SetTextFlags(int32_t flags);
void KD_SetTextWidth(float width);
void KD_SetTextTransform(float scale_x, float scale_y, float angle);
float KD_PrintText(Font* font, float x, float y, const char* format, ...) __attribute__((format(gnu_printf, 4, 5)));
void KD_MeasureText(Font* font, float* width, float* height, const char* format, ...)
    __attribute__((format(gnu_printf, 4, 5)));
float KD_GetTextWidth(Font* font, const char* format, ...) __attribute__((format(gnu_printf, 2, 3)));
float KD_GetTextHeight(Font* font, const char* format, ...) __attribute__((format(gnu_printf, 2, 3)));
