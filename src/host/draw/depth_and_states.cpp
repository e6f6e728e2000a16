// Depth, perspective and the render states the renderer keeps. Everything that changes state the
// renderer's batch does not see flushes the batch first.
#include "core/engine.h"
#include "draw/transform.h"

namespace {

RendImp* FlushedRenderer() {
  RendImp* renderer = g_rendimp;
  if (renderer) renderer->Flush();
  return renderer;
}

}  // namespace

void KD_SetPerspective(float near_plane, float eye_depth, float far_plane) {
  RendImp* renderer = FlushedRenderer();
  // Written so that NaN takes the fallback too.
  if (!(near_plane > 0.1f)) near_plane = 0.1f;
  if (!(far_plane > near_plane)) far_plane = near_plane;
  g_core.perspective_near = near_plane;
  g_core.eye_depth = eye_depth;
  g_core.perspective_far = far_plane;
  if (renderer) renderer->SetPerspective(near_plane, eye_depth, far_plane);
}

void KD_SetDepth(float z) {
  g_core.depth = z;
  for (RenderVertex& vertex : g_core.quad) vertex.z = z;
}

float KD_GetDepth() { return g_core.depth; }

void KD_SetRenderStateb(int32_t id, kd_bool value) {
  RendImp* renderer = FlushedRenderer();
  if (renderer) renderer->SetRenderStateb(id, value != 0);
}

void KD_SetRenderStatef(int32_t id, float value) {
  RendImp* renderer = FlushedRenderer();
  if (renderer) renderer->SetRenderStatef(id, value);
}

void KD_SetRenderStatei(int32_t id, int32_t value) {
  RendImp* renderer = FlushedRenderer();
  if (renderer) renderer->SetRenderStatei(id, value);
}
