// The last step of every quad and the colour conversions the drawing operations share.
#include "draw/working_quad.h"

#include <string.h>

#include "core/engine.h"

bool KDI_IsDrawable(const Bitmap* bitmap) {
  return bitmap && bitmap->load_state == KD_LOAD_READY && bitmap->hw.ready;
}

uint32_t KDI_ColourChannel(float value) {
  float scaled = value * 255.0f;
  // The range test also turns NaN away; a plain cast outside int32 would be undefined.
  if (!(scaled > -2147483648.0f && scaled < 2147483648.0f)) return 0;
  return static_cast<uint32_t>(static_cast<int32_t>(scaled)) & 0xFFu;
}

uint32_t KDI_SwapRedBlue(uint32_t colour) {
  return (colour & 0xFF00FF00u) | ((colour >> 16) & 0xFFu) | ((colour & 0xFFu) << 16);
}

uint32_t KDI_VertexColour(uint32_t argb) {
  return g_core.pixel_order == KD_PIXEL_ORDER_BGRA ? argb : KDI_SwapRedBlue(argb);
}

void KDI_RunVertexCallbacks(RenderVertex* vertices, int32_t count) {
  int32_t top = g_core.callback_top;
  if (top < 0) return;
  if (top >= KD_MAX_VERTEX_CALLBACKS) top = KD_MAX_VERTEX_CALLBACKS - 1;
  int32_t start = g_core.callback_start < 0 ? 0 : g_core.callback_start;
  for (int32_t i = start; i <= top; ++i) {
    const KdVertexCallbackEntry& entry = g_core.vertex_callbacks[i];
    if (entry.callback) entry.callback(vertices, count, entry.argument);
  }
}

namespace {

void Hand(RendImp* renderer, Bitmap* bitmap, const RenderVertex* quad) {
  if (bitmap) {
    renderer->DrawQuad(bitmap, quad);
  } else {
    renderer->DrawColorQuad(quad);
  }
}

}  // namespace

namespace {

// The working quad as the renderer should see it: itself, or a copy the callbacks rewrote.
const RenderVertex* CallbackQuad(RenderVertex (&rewritten)[KD_QUAD_VERTEX_COUNT]) {
  if (g_core.callback_top < 0) return g_core.quad;
  memcpy(rewritten, g_core.quad, sizeof rewritten);
  KDI_RunVertexCallbacks(rewritten, KD_QUAD_VERTEX_COUNT);
  return rewritten;
}

}  // namespace

void KDI_DrawWorkingQuad(Bitmap* bitmap) {
  RenderVertex rewritten[KD_QUAD_VERTEX_COUNT];
  const RenderVertex* quad = CallbackQuad(rewritten);
  RendImp* renderer = g_rendimp;
  if (renderer) Hand(renderer, bitmap, quad);
}

void KDI_DrawWorkingShaderQuad(Bitmap* bitmap) {
  RenderVertex rewritten[KD_QUAD_VERTEX_COUNT];
  const RenderVertex* quad = CallbackQuad(rewritten);
  RendImp* renderer = g_rendimp;
  if (renderer) renderer->DrawShaderQuad(bitmap, quad);
}

bool KDI_DrawProgramQuad(Bitmap* bitmap) {
  KDI_RunVertexCallbacks(g_core.program_quad, KD_QUAD_VERTEX_COUNT);
  RendImp* renderer = g_rendimp;
  if (!renderer) return false;
  Hand(renderer, bitmap, g_core.program_quad);
  return true;
}
