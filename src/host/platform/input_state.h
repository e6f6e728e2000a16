// The input state table: 2048 integer and 2048 float states indexed by input code.
#pragma once

#include <stdint.h>

// kd operations. GetKey clears bit 0 of codes below 1280.
int32_t KD_GetKey(int32_t code);
void KD_SetKey(int32_t code, int32_t value);
float KD_GetAxis(int32_t code);
int32_t KD_SetAxis(int32_t code, float value);
