// Drawing: quads wait in a batch of up to 64 that share one stage-0 texture and go to the device in
// one indexed draw from client memory; lines, triangle lists and shader quads are drawn at once.
#include <string.h>

#include "gfx_d3d8/rendimp_d3d8.h"

namespace gfx_d3d8 {

namespace {

// Quad i is the triangles (4i, 4i+1, 4i+2) and (4i+1, 4i+2, 4i+3); built once, never changed.
struct QuadIndexList {
  uint16_t values[kBatchQuads * 6];
  constexpr QuadIndexList() : values() {
    for (int quad = 0; quad < kBatchQuads; ++quad) {
      const uint16_t base = static_cast<uint16_t>(4 * quad);
      const uint16_t order[6] = {0, 1, 2, 1, 2, 3};
      for (int i = 0; i < 6; ++i) values[6 * quad + i] = static_cast<uint16_t>(base + order[i]);
    }
  }
};
constexpr QuadIndexList kQuadIndices;

constexpr UINT kVertexStride = sizeof(RenderVertex);
static_assert(sizeof(RenderVertex) == 24, "the device reads 24-byte vertices");

}  // namespace

void RendImpD3D8::Flush() {
  const int32_t quads = batch_count_;
  batch_count_ = 0;
  if (quads == 0 || !device_ok_ || !device_) return;
  // BeginScene fails while the device is lost: the quads are dropped.
  if (FAILED(device_->BeginScene())) return;
  device_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4 * quads, 2 * quads, kQuadIndices.values, D3DFMT_INDEX16,
                                  batch_, kVertexStride);
  device_->EndScene();
}

void RendImpD3D8::BindStageTexture(int32_t stage, IDirect3DBaseTexture8* texture) {
  if (stage < 0 || stage >= kTextureStages || stage_textures_[stage] == texture) return;
  Flush();
  device_->SetTexture(stage, texture);
  stage_textures_[stage] = texture;
}

void RendImpD3D8::AddQuad(const RenderVertex* quad) {
  memcpy(batch_ + KD_QUAD_VERTEX_COUNT * batch_count_, quad, KD_QUAD_VERTEX_COUNT * sizeof(RenderVertex));
  if (++batch_count_ == kBatchQuads) Flush();
}

void RendImpD3D8::DrawQuad(Bitmap* bitmap, const RenderVertex* quad) {
  if (!IsDrawingPossible() || !quad) return;
  BindStageTexture(0, TextureOf(bitmap));
  AddQuad(quad);
}

void RendImpD3D8::DrawColorQuad(const RenderVertex* quad) {
  if (!IsDrawingPossible() || !quad) return;
  BindStageTexture(0, nullptr);
  AddQuad(quad);
}

void RendImpD3D8::DrawLine(float x1, float y1, float x2, float y2) {
  if (!IsDrawingPossible()) return;
  Flush();
  BindStageTexture(0, nullptr);
  const float depth = kd_ && kd_->GetDepth ? kd_->GetDepth() : eye_depth_;
  const uint32_t colour = core_ ? core_->color_word : 0xFFFFFFFFu;
  const RenderVertex line[2] = {{x1, y1, depth, colour, 0.0f, 0.0f}, {x2, y2, depth, colour, 0.0f, 0.0f}};
  if (FAILED(device_->BeginScene())) return;
  device_->DrawPrimitiveUP(D3DPT_LINESTRIP, 1, line, kVertexStride);
  device_->EndScene();
}

void RendImpD3D8::DrawIndexedTriangles(Bitmap* bitmap, const RenderVertex* vertices, int32_t vertex_count,
                                       const uint16_t* indices, int32_t index_count) {
  if (!IsDrawingPossible()) return;
  Flush();
  BindStageTexture(0, TextureOf(bitmap));
  if (!vertices || !indices || vertex_count <= 0 || index_count < 3) return;
  if (FAILED(device_->BeginScene())) return;
  device_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, vertex_count, index_count / 3, indices, D3DFMT_INDEX16,
                                  vertices, kVertexStride);
  device_->EndScene();
}

void RendImpD3D8::DrawShaderQuad(Bitmap*, const RenderVertex* quad) {
  if (!IsDrawingPossible() || !quad || !core_ || !core_->current_shader) return;
  Shader* shader = core_->current_shader;
  if (!shader->constants_applied) ApplyShaderConstants(shader);
  // The shader's textures were bound with SetShaderTexture; stage 0 is left as it is.
  Flush();
  AddQuad(quad);
  Flush();
}

}  // namespace gfx_d3d8
