// Vertex callbacks: functions the program registers to rewrite every quad before it is drawn. A
// null function is a barrier: the callbacks registered before it stop running until it is removed.
#include "core/engine.h"
#include "draw/transform.h"
#include "draw/working_quad.h"

namespace {

// The position after the nearest barrier at or below index, or 0 when there is none.
int32_t StartAfterBarrierFrom(int32_t index) {
  for (int32_t i = index; i >= 0; --i)
    if (!g_core.vertex_callbacks[i].callback) return i + 1;
  return 0;
}

}  // namespace

void KD_AddVertexCallback(KdVertexCallback callback, void* argument) {
  int32_t top = g_core.callback_top;
  if (top >= KD_MAX_VERTEX_CALLBACKS - 1) return;
  ++top;
  g_core.vertex_callbacks[top].callback = callback;
  g_core.vertex_callbacks[top].argument = argument;
  g_core.callback_top = top;
  if (!callback) g_core.callback_start = top + 1;
}

void KD_RemoveLastVertexCallback() {
  int32_t top = g_core.callback_top;
  if (top < 0) return;
  bool barrier_in_force = !g_core.vertex_callbacks[top].callback && g_core.callback_start == top + 1;
  g_core.vertex_callbacks[top].callback = nullptr;
  g_core.vertex_callbacks[top].argument = nullptr;
  g_core.callback_top = --top;
  if (barrier_in_force) g_core.callback_start = StartAfterBarrierFrom(top);
}

kd_bool KD_RemoveVertexCallback(KdVertexCallback callback, void* argument) {
  int32_t top = g_core.callback_top;
  for (int32_t i = g_core.callback_start < 0 ? 0 : g_core.callback_start; i <= top; ++i) {
    const KdVertexCallbackEntry& entry = g_core.vertex_callbacks[i];
    if (entry.callback != callback || entry.argument != argument) continue;
    for (int32_t j = i; j < top; ++j) g_core.vertex_callbacks[j] = g_core.vertex_callbacks[j + 1];
    g_core.vertex_callbacks[top].callback = nullptr;
    g_core.vertex_callbacks[top].argument = nullptr;
    g_core.callback_top = top - 1;
    return 1;
  }
  return 0;
}

void KD_ApplyVertexCallbacks(RenderVertex* vertex) {
  if (vertex) KDI_RunVertexCallbacks(vertex, 1);
}
