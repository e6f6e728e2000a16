// The input state table in EngineCore and the pointer positions beside it.
#include "platform/input_state.h"

#include <cstring>

#include "core/engine.h"

namespace {

float g_pointer_positions[KD_POINTER_COUNT][2];

bool InTable(int32_t code) { return code >= 0 && code < KD_INPUT_CODE_COUNT; }

}  // namespace

int32_t KD_GetKey(int32_t code) {
  if (!InTable(code)) return 0;
  int32_t value = g_core.keys[code];
  // Bit 0 tells "pressed since the last read": reading consumes it.
  if (code < KD_KEY_CLEARED_ON_READ_LIMIT) g_core.keys[code] = value & ~1;
  return value;
}

void KD_SetKey(int32_t code, int32_t value) {
  if (InTable(code)) g_core.keys[code] = value;
}

float KD_GetAxis(int32_t code) { return InTable(code) ? g_core.axes[code] : 0.0f; }

int32_t KD_SetAxis(int32_t code, float value) {
  if (InTable(code)) g_core.axes[code] = value;
  return code;
}

float* KDI_PointerPosition(int32_t pointer) {
  if (pointer < 0 || pointer >= KD_POINTER_COUNT) return nullptr;
  return g_pointer_positions[pointer];
}

void KDI_ClearKeyRange(int32_t first, int32_t last) {
  for (int32_t code = first; code <= last; ++code) KD_SetKey(code, 0);
}

void KDI_ResetPointerPositions() { memset(g_pointer_positions, 0, sizeof g_pointer_positions); }
