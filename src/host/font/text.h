// Text drawing and measuring (kd entries 99 to 101, 106 and 114 to 116): printf-style text laid
// out by text_layout.h, drawn one quad per glyph from the font's atlas.
#pragma once

#include <stdint.h>

#include "kalde/kalde.h"

// The layout state a run starts with: no flags, box width 0, scale 1, no rotation.
void KDI_SetTextDefaults();

void KD_SetTextFlags(int32_t flags);
void KD_SetTextWidth(float width);
void KD_SetTextTransform(float scale_x, float scale_y, float angle);
float KD_PrintText(Font* font, float x, float y, const char* format, ...) __attribute__((format(gnu_printf, 4, 5)));
void KD_MeasureText(Font* font, float* width, float* height, const char* format, ...)
    __attribute__((format(gnu_printf, 4, 5)));
float KD_GetTextWidth(Font* font, const char* format, ...) __attribute__((format(gnu_printf, 2, 3)));
float KD_GetTextHeight(Font* font, const char* format, ...) __attribute__((format(gnu_printf, 2, 3)));

// Draws and measures a finished text (no formatting): the engine's own overlays use these.
float KDI_DrawText(Font* font, float x, float y, const char* text);
void KDI_MeasureTextOf(Font* font, const char* text, float* width, float* height);
