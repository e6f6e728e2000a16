// Geometry the program builds itself: quads with their own corners and colours, and indexed
// triangle lists.
#include <string.h>

#include "core/engine.h"
#include "draw/draw.h"
#include "draw/transform.h"
#include "draw/working_quad.h"
#include "log/print.h"

void KD_DrawBitmapQuad(Bitmap* bitmap, const RenderVertex* quad) {
  if (!quad || (bitmap && !KDI_IsDrawable(bitmap))) return;
  memcpy(g_core.program_quad, quad, sizeof g_core.program_quad);
  RenderVertex* copy = g_core.program_quad;
  // Programs give colours as 0xAARRGGBB words, turned the way the working quad's are.
  for (int i = 0; i < KD_QUAD_VERTEX_COUNT; ++i) copy[i].color = KDI_VertexColour(copy[i].color);
  if (bitmap) {
    // u and v run 0..1 over the bitmap; the texture may hold it anywhere inside.
    const BitmapHardwareData& hw = bitmap->hw;
    for (int i = 0; i < KD_QUAD_VERTEX_COUNT; ++i) {
      copy[i].u = hw.u0 + (hw.u1 - hw.u0) * copy[i].u;
      copy[i].v = hw.v0 + (hw.v1 - hw.v0) * copy[i].v;
    }
  }
  KDI_DrawProgramQuad(bitmap);
}

int32_t KD_DrawRawQuad(Bitmap* bitmap, const RenderVertex* quad) {
  if (!quad) return 0;
  memcpy(g_core.program_quad, quad, sizeof g_core.program_quad);
  return KDI_DrawProgramQuad(bitmap) ? 1 : 0;
}

void KD_DrawIndexedTriangles(Bitmap* bitmap, const RenderVertex* vertices, int32_t vertex_count,
                             const uint16_t* indices, int32_t index_count) {
  RendImp* renderer = g_rendimp;
  if (!renderer || !vertices || !indices || vertex_count <= 0 || index_count <= 0) return;
  // The renderer reads the vertices through the indices straight from the program's memory: an
  // index past the end would read whatever lies behind the array.
  for (int32_t i = 0; i < index_count; ++i) {
    if (indices[i] >= vertex_count) {
      KD_PrintPopup(KD_LOG_WARNING, "KD_DrawIndexedTriangles: index %d is %u, but there are only %d vertices.",
                    static_cast<int>(i), static_cast<unsigned>(indices[i]), static_cast<int>(vertex_count));
      return;
    }
  }
  renderer->DrawIndexedTriangles(bitmap, vertices, vertex_count, indices, index_count);
}
