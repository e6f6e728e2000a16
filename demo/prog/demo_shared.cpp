/*
 * Gives the scenes their colours, matrices, clipping, pictures and panels, all drawn through the
 * kd table. The only state held here is the scene area, which SetSceneClip reads, so SetSceneArea
 * must run first with the same offset and scale as the pushed transform.
 */
#include <cmath>

#include "demo.h"

namespace demo {

namespace {
float g_area_x = 0.0f, g_area_y = 0.0f, g_area_scale = 1.0f;
}

void HueToColour(float hue, float* rgb) {
  const float third = kTurn / 3.0f;
  // Each channel stays within 0.1 to 1.0; hue 0 gives about 0.55, 0.94, 0.16.
  rgb[0] = 0.55f + 0.45f * std::sin(hue);
  rgb[1] = 0.55f + 0.45f * std::sin(hue + third);
  rgb[2] = 0.55f + 0.45f * std::sin(hue + 2 * third);
}

void Placement(float x, float y, float angle, float scale, float* m) {
  const float c = std::cos(angle) * scale, s = std::sin(angle) * scale;
  const float matrix[16] = {c, -s, 0, x, s, c, 0, y, 0, 0, 1, 0, 0, 0, 0, 1};
  for (int i = 0; i < 16; ++i) m[i] = matrix[i];
}

void SetSceneArea(float x, float y, float scale) {
  g_area_x = x;
  g_area_y = y;
  g_area_scale = scale;
}

void SetSceneClip(float x, float y, float width, float height) {
  // With the area at (20, 80) and scale 0.3, x 520 becomes pixel 176 and width 220 becomes 66.
  Kd()->SetClipRect(static_cast<int32_t>(g_area_x + x * g_area_scale), static_cast<int32_t>(g_area_y + y * g_area_scale),
                    static_cast<int32_t>(width * g_area_scale), static_cast<int32_t>(height * g_area_scale));
}

Bitmap* LoadSprite(const char* name) {
  Bitmap* bitmap = Kd()->KD_LoadBitmap(name, CACHE_GPUMEM);
  if (!bitmap) Kd()->PrintEx(KD_LOG_WARNING, "Demo: picture '%s' is missing", name);
  return bitmap;
}

void Release(Bitmap*& bitmap) {
  if (bitmap) Kd()->ReleaseBitmap(bitmap);
  // Nulling the caller's pointer makes a second Release harmless.
  bitmap = nullptr;
}

void ResetDrawing() {
  Kd()->SetColor(1, 1, 1);
  Kd()->SetAlpha(1);
  Kd()->SetBlendMode(BLEND_ALPHA);
  Kd()->SetTextFlags(0);
  Kd()->SetTextWidth(kWidth);
  Kd()->SetTextTransform(1.0f, 1.0f, 0.0f);
}

void Panel(float x, float y, float width, float height, float r, float g, float b, float alpha) {
  Kd()->SetColor(r, g, b);
  Kd()->SetAlpha(alpha);
  Kd()->DrawRect(x, y, width, height);
  // The outline is the fill colour moved halfway to white.
  Kd()->SetColor(r * 0.5f + 0.5f, g * 0.5f + 0.5f, b * 0.5f + 0.5f);
  Kd()->SetAlpha(alpha * 0.6f);
  Kd()->DrawRect(x, y, width, 1);
  Kd()->DrawRect(x, y + height - 1, width, 1);
  Kd()->DrawRect(x, y, 1, height);
  Kd()->DrawRect(x + width - 1, y, 1, height);
  // The caller's colour and alpha are lost here, so set them after the panel.
  Kd()->SetColor(1, 1, 1);
  Kd()->SetAlpha(1);
}

void Label(float x, float y, int32_t flags, const char* text) {
  if (!TextFont()) return;
  Kd()->SetTextFlags(flags);
  // Passing text through "%s" keeps percent signs in it from being read as formats.
  Kd()->PrintText(TextFont(), x, y, "%s", text);
  Kd()->SetTextFlags(0);
}

}  // namespace demo
