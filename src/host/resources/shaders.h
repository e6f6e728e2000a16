// The shader registry: the five operations of the shader table (kd entry 124).
#pragma once

#include <stdint.h>

#include "kalde/kalde.h"

Shader* KD_GetShader(const char* name);
void KD_SelectShader(Shader* shader);
void KD_SetShaderTexture(int32_t stage, Bitmap* bitmap);
void KD_SetShaderParameter(Shader* shader, int32_t index, const void* value32);
void KD_DrawBitmapShaded(Bitmap* bitmap, float center_x, float center_y, float angle, float scale);
