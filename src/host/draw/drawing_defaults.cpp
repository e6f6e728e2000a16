// The drawing state a run starts with.
#include "core/engine.h"
#include "draw/draw.h"

void KDI_SetDrawingDefaults() {
  g_core.depth = 0.5f;
  g_core.perspective_near = 0.1f;
  g_core.eye_depth = 0.5f;
  g_core.perspective_far = 1.0f;
  g_core.transform_top = -1;
  g_core.callback_top = -1;
  g_core.callback_start = 0;
  g_core.render_target = nullptr;
  // The working quad carries the current colour; the colour fields themselves stay 0 until the
  // program sets them.
  for (RenderVertex& vertex : g_core.quad) {
    vertex.color = 0xFFFFFFFFu;
    vertex.z = g_core.depth;
  }
}
