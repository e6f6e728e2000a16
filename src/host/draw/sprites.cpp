// Bitmaps and rectangles drawn through the working quad: only positions and texture coordinates
// are filled here, the colour words already hold the current colour and the z the current depth.
#include <math.h>
#include <string.h>

#include "core/engine.h"
#include "draw/draw.h"
#include "draw/working_quad.h"

namespace {

// Corners in quad order: top-left, top-right, bottom-left, bottom-right.
void Place(const float (&xs)[KD_QUAD_VERTEX_COUNT], const float (&ys)[KD_QUAD_VERTEX_COUNT]) {
  for (int i = 0; i < KD_QUAD_VERTEX_COUNT; ++i) {
    g_core.quad[i].x = xs[i];
    g_core.quad[i].y = ys[i];
  }
}

void PlaceRect(float x, float y, float width, float height) {
  Place({x, x + width, x, x + width}, {y, y, y + height, y + height});
}

void Texture(float u0, float v0, float u1, float v1) {
  const float us[KD_QUAD_VERTEX_COUNT] = {u0, u1, u0, u1}, vs[KD_QUAD_VERTEX_COUNT] = {v0, v0, v1, v1};
  for (int i = 0; i < KD_QUAD_VERTEX_COUNT; ++i) {
    g_core.quad[i].u = us[i];
    g_core.quad[i].v = vs[i];
  }
}

void WholeTexture(const Bitmap* bitmap) { Texture(bitmap->hw.u0, bitmap->hw.v0, bitmap->hw.u1, bitmap->hw.v1); }

// 1/sqrt(squared) by the bit-level estimate and one Newton step. Games were tuned against the
// pictures it gives, so it stays exactly this rather than the precise root.
float ApproximateInverseLength(float squared) {
  int32_t bits;
  memcpy(&bits, &squared, sizeof bits);
  bits = 0x5F3759DF - (bits >> 1);
  float r;
  memcpy(&r, &bits, sizeof r);
  return r * (1.5f - 0.5f * squared * r * r);
}

uint32_t ColourWord(const float* rgba) {
  return (KDI_ColourChannel(rgba[3]) << 24) | (KDI_ColourChannel(rgba[0]) << 16) |
         (KDI_ColourChannel(rgba[1]) << 8) | KDI_ColourChannel(rgba[2]);
}

}  // namespace

void KD_DrawBitmap(Bitmap* bitmap, float x, float y) {
  if (!KDI_IsDrawable(bitmap) || !(g_core.alpha > 0.0f)) return;
  PlaceRect(x, y, static_cast<float>(bitmap->width), static_cast<float>(bitmap->height));
  WholeTexture(bitmap);
  KDI_DrawWorkingQuad(bitmap);
}

void KDI_PlaceRotatedBitmap(const Bitmap* bitmap, float center_x, float center_y, float angle, float scale) {
  float half_width = static_cast<float>(bitmap->width) * scale * 0.5f;
  float half_height = static_cast<float>(bitmap->height) * scale * 0.5f;
  // Odd sizes would put every pixel edge on a pixel centre; half a (scaled) pixel keeps them on
  // the grid.
  if (bitmap->width & 1) center_x -= scale * 0.5f;
  if (bitmap->height & 1) center_y -= scale * 0.5f;
  float c = cosf(angle), s = sinf(angle);
  const float dx[4] = {-half_width, half_width, -half_width, half_width};
  const float dy[4] = {-half_height, -half_height, half_height, half_height};
  float xs[4], ys[4];
  for (int i = 0; i < KD_QUAD_VERTEX_COUNT; ++i) {
    xs[i] = center_x + c * dx[i] - s * dy[i];
    ys[i] = center_y + s * dx[i] + c * dy[i];
  }
  Place(xs, ys);
  WholeTexture(bitmap);
}

void KD_DrawBitmapRotated(Bitmap* bitmap, float center_x, float center_y, float angle, float scale) {
  if (!KDI_IsDrawable(bitmap)) return;
  KDI_PlaceRotatedBitmap(bitmap, center_x, center_y, angle, scale);
  KDI_DrawWorkingQuad(bitmap);
}

void KD_DrawBitmapBeam(Bitmap* bitmap, const float* start2, const float* end2, float start_width, float end_width,
                       const float* start_color4, const float* end_color4) {
  if (!KDI_IsDrawable(bitmap) || !start2 || !end2 || !start_color4 || !end_color4) return;
  float dx = end2[0] - start2[0], dy = end2[1] - start2[1];
  float inverse = ApproximateInverseLength(dx * dx + dy * dy);
  float nx = dy * inverse, ny = -dx * inverse;
  float start_half = start_width * 0.5f, end_half = end_width * 0.5f;
  Place({start2[0] - start_half * nx, start2[0] + start_half * nx, end2[0] - end_half * nx, end2[0] + end_half * nx},
        {start2[1] - start_half * ny, start2[1] + start_half * ny, end2[1] - end_half * ny, end2[1] + end_half * ny});
  // The beam's colours become the current colour of the working quad until SetColor or SetAlpha.
  uint32_t top = KDI_VertexColour(ColourWord(start_color4));
  uint32_t bottom = KDI_VertexColour(ColourWord(end_color4));
  g_core.quad[0].color = g_core.quad[1].color = top;
  g_core.quad[2].color = g_core.quad[3].color = bottom;
  WholeTexture(bitmap);
  KDI_DrawWorkingQuad(bitmap);
}

void KD_DrawBitmapPart(Bitmap* bitmap, float x, float y, float left, float top, float right, float bottom) {
  if (!KDI_IsDrawable(bitmap)) return;
  PlaceRect(x, y, right - left, bottom - top);
  const BitmapHardwareData& hw = bitmap->hw;
  float width = static_cast<float>(bitmap->width), height = static_cast<float>(bitmap->height);
  float u_span = hw.u1 - hw.u0, v_span = hw.v1 - hw.v0;
  Texture(hw.u0 + u_span * left / width, hw.v0 + v_span * top / height, hw.u0 + u_span * right / width,
          hw.v0 + v_span * bottom / height);
  KDI_DrawWorkingQuad(bitmap);
}

void KD_DrawRect(float x, float y, float width, float height) {
  if (!(g_core.alpha > 0.0f)) return;
  PlaceRect(x, y, width, height);
  KDI_DrawWorkingQuad(nullptr);
}

void KD_DrawLine(float x1, float y1, float x2, float y2) {
  RendImp* renderer = g_rendimp;
  if (renderer) renderer->DrawLine(x1, y1, x2, y2);
}
