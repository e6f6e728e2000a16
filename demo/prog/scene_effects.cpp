// Beams and a render target: stars spin inside a 256 x 256 target that is darkened a little each
// frame instead of cleared, so each drags a fading trail. The target is laid over the scene
// additively, softened by a blur pass (the same picture drawn again slightly offset at low
// alpha), and shown once more as a framed picture-in-picture. Orbs on a wobbling ring are joined
// by beams that fade from one orb's colour to the next.
#include <cmath>

#include "demo.h"

namespace demo {
namespace {

constexpr int kOrbs = 6;
constexpr int kStars = 5;
constexpr int kTrailSize = 256;

Bitmap* g_star = nullptr;
Bitmap* g_orb = nullptr;
Bitmap* g_beam = nullptr;
Bitmap* g_trails = nullptr;
bool g_trails_fresh = true;  // a new or re-created target holds garbage until cleared

const SpriteSlot kSprites[] = {{&g_star, "sprites/star"}, {&g_orb, "sprites/orb"}, {&g_beam, "sprites/beam"}};

void Load() {
  LoadSprites(kSprites);
  g_trails = Kd()->CreateBitmap("demo/trails", kTrailSize, kTrailSize, KD_BITMAP_KIND_RENDER_TARGET);
}

void Unload() {
  ReleaseSprites(kSprites);
  Release(g_trails);
}

void Prepare() {
  if (!g_trails || !g_star || !Kd()->SetRenderTarget(g_trails)) return;
  if (g_trails_fresh) {
    Kd()->Clear(0, 0, 0);
    g_trails_fresh = false;
  }
  Kd()->SetColor(0, 0, 0);
  Kd()->SetAlpha(0.12f);
  Kd()->DrawRect(0, 0, kTrailSize, kTrailSize);
  Kd()->SetBlendMode(BLEND_ADD);
  Kd()->SetAlpha(0.7f);
  float rgb[3];
  const float t = Seconds();
  for (int i = 0; i < kStars; ++i) {
    const float angle = t * 1.7f + i * kTurn / kStars;
    const float radius = 70.0f + 30.0f * std::sin(t * 0.9f + i);
    HueToColour(t + i * 1.2f, rgb);
    Kd()->SetColor(rgb[0], rgb[1], rgb[2]);
    Kd()->DrawBitmapRotated(g_star, kTrailSize * 0.5f + std::cos(angle) * radius,
                            kTrailSize * 0.5f + std::sin(angle) * radius, t * 3.0f + i, 0.6f);
  }
  ResetDrawing();
  Kd()->SetRenderTarget(nullptr);
}

void DrawTarget(float left, float top, float size, uint32_t colour) {
  const RenderVertex quad[4] = {{left, top, 0.5f, colour, 0, 0},
                                {left + size, top, 0.5f, colour, 1, 0},
                                {left, top + size, 0.5f, colour, 0, 1},
                                {left + size, top + size, 0.5f, colour, 1, 1}};
  Kd()->DrawBitmapQuad(g_trails, quad);
}

void DrawTrails(float centre_x, float centre_y) {
  if (!g_trails) return;
  const float size = 440.0f;
  Kd()->SetBlendMode(BLEND_ADD);
  // The blur pass: four faint copies around the sharp one.
  const float offsets[4][2] = {{-4, 0}, {4, 0}, {0, -4}, {0, 4}};
  for (const auto& offset : offsets)
    DrawTarget(centre_x - size * 0.5f + offset[0], centre_y - size * 0.5f + offset[1], size, 0x40FFFFFFu);
  DrawTarget(centre_x - size * 0.5f, centre_y - size * 0.5f, size, 0xFFFFFFFFu);
  Kd()->SetBlendMode(BLEND_ALPHA);
  // Picture-in-picture: the target as it is, framed in the corner.
  Panel(kWidth - 180.0f, 40.0f, 148.0f, 164.0f, 0.05f, 0.05f, 0.08f, 0.95f);
  DrawTarget(kWidth - 174.0f, 46.0f, 136.0f, 0xFFFFFFFFu);
  Label(kWidth - 106.0f, 186.0f, 8, "the target itself");
}

void DrawOrbRing(float centre_x, float centre_y) {
  float points[kOrbs][2];
  float colours[kOrbs][4];
  const float t = Seconds();
  for (int i = 0; i < kOrbs; ++i) {
    const float angle = t * 0.6f + i * kTurn / kOrbs;
    const float radius = 200.0f + 20.0f * std::sin(t * 2.0f + i * 2.0f);
    points[i][0] = centre_x + std::cos(angle) * radius;
    points[i][1] = centre_y + std::sin(angle) * radius * 0.85f;
    HueToColour(t * 0.8f + i * 1.05f, colours[i]);
    colours[i][3] = 0.8f;
  }
  if (g_beam) {
    Kd()->SetBlendMode(BLEND_ADD);
    for (int i = 0; i < kOrbs; ++i) {
      const int next = (i + 1) % kOrbs;
      Kd()->DrawBitmapBeam(g_beam, points[i], points[next], 14.0f, 14.0f, colours[i], colours[next]);
    }
    Kd()->SetBlendMode(BLEND_ALPHA);
  }
  for (int i = 0; i < kOrbs; ++i) {
    Kd()->SetColor(colours[i][0], colours[i][1], colours[i][2]);
    const float pulse = 1.0f + 0.25f * std::sin(t * 4.0f + i);
    if (g_orb) Kd()->DrawBitmapRotated(g_orb, points[i][0], points[i][1], 0.0f, pulse);
  }
  Kd()->SetColor(1, 1, 1);
}

void Draw() {
  DrawTrails(kWidth * 0.42f, kHeight * 0.5f);
  DrawOrbRing(kWidth * 0.42f, kHeight * 0.5f);
}

}  // namespace

// The renderer re-created its targets (lost device, display change): their pixels are gone.
void EffectsTargetLost() { g_trails_fresh = true; }

const Scene kEffectsScene = {"Beams and render targets", "", Load, Unload, Prepare, Draw, nullptr};

}  // namespace demo
