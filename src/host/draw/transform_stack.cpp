// The transform stack: every matrix pushed applies to all drawing until it is popped. The
// renderer always holds the top matrix.
#include <string.h>

#include "core/engine.h"
#include "draw/transform.h"
#include "log/print.h"

namespace {

const float* TopMatrix() {
  return g_core.transform_top >= 0 ? g_core.transforms[g_core.transform_top] : g_identity_matrix;
}

void SendTop() {
  RendImp* renderer = g_rendimp;
  if (renderer) renderer->SetTransform(TopMatrix());
}

// out = a x b for row-major 4x4 matrices (out may not alias a or b).
void Multiply(const float* a, const float* b, float* out) {
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += a[row * 4 + k] * b[k * 4 + column];
      out[row * 4 + column] = sum;
    }
  }
}

}  // namespace

void KD_PushTransform(const float* matrix16) {
  int32_t top = g_core.transform_top;
  if (top >= KD_TRANSFORM_STACK_DEPTH - 1) return;
  float* next = g_core.transforms[top + 1];
  if (!matrix16) {
    // A null push starts from no transform at all, not from the current one.
    memcpy(next, g_identity_matrix, sizeof(float) * 16);
  } else if (top < 0) {
    memcpy(next, matrix16, sizeof(float) * 16);
  } else {
    Multiply(g_core.transforms[top], matrix16, next);
  }
  g_core.transform_top = top + 1;
  SendTop();
}

void KD_PopTransform() {
  if (g_core.transform_top < 0) {
    KDI_PrintPopupRepeating("pop of an empty transform stack", KD_LOG_WARNING,
                            "Calling KD_PopTransform() too many times! Check your code!");
    return;
  }
  --g_core.transform_top;
  SendTop();
}

float* KD_GetTransform(float* destination16) {
  if (destination16) memcpy(destination16, TopMatrix(), sizeof(float) * 16);
  return destination16;
}
