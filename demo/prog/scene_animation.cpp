// Animation: a bitmap sequence made from numbered frames (anim/gem-0000.png ...). Asked for as
// "anim/gem.bms", it is packed by the engine into one atlas the first time and read back from the
// sequence file after that; each gem shows its own frame, at its own speed and tint.
#include <cmath>
#include <cstdio>

#include "demo.h"

namespace demo {
namespace {

Bitmap* g_gem = nullptr;

void Load() {
  g_gem = Kd()->KD_LoadBitmap("anim/gem.bms", CACHE_GPUMEM);
  if (!g_gem || g_gem->frame_count < 1) Kd()->PrintEx(KD_LOG_WARNING, "Demo: the gem sequence did not load");
}

void Unload() { Release(g_gem); }

void DrawGem(float x, float y, float frames_per_second, float scale, float hue) {
  const int32_t count = g_gem->frame_count;
  const int32_t frame = static_cast<int32_t>(Seconds() * frames_per_second) % count;
  Kd()->SetBitmapFrame(g_gem, frame < 0 ? frame + count : frame);
  float rgb[3];
  HueToColour(hue, rgb);
  Kd()->SetColor(rgb[0], rgb[1], rgb[2]);
  Kd()->DrawBitmapRotated(g_gem, x, y, 0.0f, scale);
}

void Draw() {
  if (!g_gem || g_gem->frame_count < 1) {
    Label(kWidth * 0.5f, kHeight * 0.5f, 8 | 4, "The gem sequence is missing.");
    return;
  }
  // A big gem in the middle, a ring of smaller ones at different speeds around it.
  Kd()->SetBlendMode(BLEND_ADD);
  DrawGem(250.0f, 270.0f, 16.0f, 3.2f, Seconds() * 0.3f);
  for (int i = 0; i < 10; ++i) {
    const float angle = i * kTurn / 10 + Seconds() * 0.25f;
    DrawGem(250.0f + std::cos(angle) * 175.0f, 270.0f + std::sin(angle) * 175.0f, 6.0f + i * 3.0f, 0.9f,
            i * 0.63f);
  }
  Kd()->SetBlendMode(BLEND_ALPHA);
  Kd()->SetColor(1, 1, 1);

  // The atlas the engine packed, as a texture: every frame side by side.
  char text[96];
  if (Bitmap* atlas = g_gem->atlas) {
    // As tall as the panel allows, as wide as its proportions say.
    const float height = 300.0f;
    const float width = atlas->height > 0 ? height * atlas->width / atlas->height : height;
    const float left = 648.0f - width * 0.5f, top = 70.0f;
    Panel(left - 8.0f, top - 8.0f, width + 16.0f, height + 16.0f, 0.08f, 0.08f, 0.12f, 0.95f);
    const RenderVertex quad[4] = {{left, top, 0.5f, 0xFFFFFFFFu, 0, 0},
                                  {left + width, top, 0.5f, 0xFFFFFFFFu, 1, 0},
                                  {left, top + height, 0.5f, 0xFFFFFFFFu, 0, 1},
                                  {left + width, top + height, 0.5f, 0xFFFFFFFFu, 1, 1}};
    Kd()->DrawBitmapQuad(atlas, quad);
    snprintf(text, sizeof text, "the packed atlas, %dx%d", static_cast<int>(atlas->width), static_cast<int>(atlas->height));
    Label(648.0f, 390.0f, 8, text);
  }
  snprintf(text, sizeof text, "%d frames from numbered files, one sequence", static_cast<int>(g_gem->frame_count));
  Label(250.0f, 490.0f, 8, text);
}

}  // namespace

const Scene kAnimationScene = {"Animation", "", Load, Unload, nullptr, Draw, nullptr};

}  // namespace demo
