// The input state table: 2048 integer and 2048 float states indexed by input code, and the last
// position of every pointer.
//
// Codes below 256 are Windows virtual-key codes. Pointer p (0 the window's own mouse, 1 to 10
// raw-input mice) owns the 20 codes from 500 + 20p: raw motion at +0/+1, position at +4/+5, the
// accumulated wheel at +7 (pointer 0), buttons 0 to 7 at +10 to +17 and a motion mark at +18.
// Keys and buttons read 3 when they went down (bit 0: pressed since the last read, bit 1: held)
// and 0 when up.
#pragma once

#include <stdint.h>

#include "kalde/input_codes.h"

// kd operations. GetKey clears bit 0 of codes below 1280. Codes outside the table read 0 and
// writes to them are ignored.
int32_t KD_GetKey(int32_t code);
void KD_SetKey(int32_t code, int32_t value);
float KD_GetAxis(int32_t code);
int32_t KD_SetAxis(int32_t code, float value);

enum {
  KD_KEY_STATE_DOWN = 3,         // pressed since the last read and held
  KD_KEY_STATE_HELD = 2,         // held, already read once
  KD_POINTER_CODE_BASE = 500,
  KD_POINTER_CODE_STRIDE = 20,
  KD_POINTER_COUNT = 11,         // pointer 0 and ten raw-input mice
  // The codes games name through kalde/input_codes.h.
  KD_CODE_MOUSE_X = MOUSE_X,
  KD_CODE_MOUSE_Y = MOUSE_Y,
  KD_CODE_MOUSE_WHEEL = MOUSE_WHEEL,
  KD_CODE_MOUSE_BUTTON_LEFT = MOUSE_BUTTON_LEFT,
  KD_CODE_MOUSE_BUTTON_RIGHT = MOUSE_BUTTON_RIGHT,
  KD_CODE_MOUSE_BUTTON_MIDDLE = MOUSE_BUTTON_MIDDLE
};

// The code of pointer p's own state at offset (e.g. 4 for x).
inline int32_t KDI_PointerCode(int32_t pointer, int32_t offset) {
  return KD_POINTER_CODE_BASE + KD_POINTER_CODE_STRIDE * pointer + offset;
}

// Pointer p's last position as two floats (x, y); null outside 0 to 10.
float* KDI_PointerPosition(int32_t pointer);
// Sets codes first to last (inclusive) to 0 through SetKey.
void KDI_ClearKeyRange(int32_t first, int32_t last);
// Forgets every pointer position (a new run of the host or a test).
void KDI_ResetPointerPositions();
