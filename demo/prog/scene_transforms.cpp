// The transform stack: an orrery where each body is drawn in its parent's frame. The sun's
// placement is pushed, each planet's on top of it, each moon's on top of that; a pop returns to
// the parent. Beside it, a tower of crates where every level adds one more turn to the stack.
#include <cmath>
#include <cstdio>

#include "demo.h"

namespace demo {
namespace {

Bitmap* g_orb = nullptr;
Bitmap* g_star = nullptr;
Bitmap* g_crate = nullptr;

const SpriteSlot kSprites[] = {{&g_orb, "sprites/orb"}, {&g_star, "sprites/star"}, {&g_crate, "sprites/crate"}};

void Load() { LoadSprites(kSprites); }
void Unload() { ReleaseSprites(kSprites); }

void Push(float x, float y, float angle, float scale) {
  float m[16];
  Placement(x, y, angle, scale, m);
  Kd()->PushTransform(m);
}

// A circle of small dots: the orbit as the current transform sees it.
void Orbit(float radius) {
  Kd()->SetAlpha(0.35f);
  for (int i = 0; i < 48; ++i) {
    const float a = i * kTurn / 48;
    Kd()->DrawRect(std::cos(a) * radius - 1, std::sin(a) * radius - 1, 2, 2);
  }
  Kd()->SetAlpha(1);
}

void DrawOrrery() {
  if (!g_orb || !g_star) return;
  const float t = Seconds();
  Push(270.0f, 300.0f, t * 0.1f, 1.0f);  // the sun's frame
  Kd()->SetColor(1.0f, 0.85f, 0.3f);
  Kd()->SetBlendMode(BLEND_ADD);
  Kd()->DrawBitmapRotated(g_star, 0, 0, t * 0.3f, 1.3f);
  Kd()->SetBlendMode(BLEND_ALPHA);
  Kd()->DrawBitmapRotated(g_orb, 0, 0, 0, 1.6f);
  const struct {
    float radius, speed, size, r, g, b;
    int moons;
  } planets[] = {{80, 1.3f, 0.5f, 0.6f, 0.8f, 1.0f, 0}, {150, 0.7f, 0.8f, 0.4f, 1.0f, 0.5f, 1},
                 {225, 0.4f, 1.0f, 1.0f, 0.5f, 0.4f, 2}};
  for (const auto& planet : planets) {
    Kd()->SetColor(1, 1, 1);
    Orbit(planet.radius);
    Push(std::cos(t * planet.speed) * planet.radius, std::sin(t * planet.speed) * planet.radius, t * 2.0f,
         planet.size);  // the planet's frame: turning, and smaller than the sun's
    Kd()->SetColor(planet.r, planet.g, planet.b);
    Kd()->DrawBitmapRotated(g_orb, 0, 0, 0, 1.0f);
    for (int m = 0; m < planet.moons; ++m) {
      Kd()->SetColor(1, 1, 1);
      Orbit(34.0f + m * 14.0f);
      Push(34.0f + m * 14.0f, 0, t * (1.5f + m), 0.4f);  // the moon's frame inside the planet's
      Kd()->DrawBitmapRotated(g_orb, 0, 0, 0, 1.0f);
      Kd()->PopTransform();
    }
    Kd()->PopTransform();
  }
  Kd()->PopTransform();
  Kd()->SetColor(1, 1, 1);
  Label(270.0f, 540.0f, 8, "sun > planet > moon: one push per level");
}

// Each level is pushed on the one below: a little turn, a little smaller, a step up.
void DrawTower() {
  if (!g_crate) return;
  const float t = Seconds();
  Push(640.0f, 490.0f, 0.0f, 1.0f);
  int levels = 0;
  for (int i = 0; i < 9; ++i, ++levels) {
    float rgb[3];
    HueToColour(i * 0.5f + t * 0.5f, rgb);
    Kd()->SetColor(rgb[0], rgb[1], rgb[2]);
    Kd()->DrawBitmapRotated(g_crate, 0, 0, 0, 1.6f);
    Push(0, -48.0f, 0.22f * std::sin(t * 1.3f + i * 0.4f), 0.9f);
  }
  for (int i = 0; i < levels; ++i) Kd()->PopTransform();
  Kd()->PopTransform();
  Kd()->SetColor(1, 1, 1);
  Label(640.0f, 540.0f, 8, "nine pushes deep");
}

void Draw() {
  DrawOrrery();
  DrawTower();
}

}  // namespace

const Scene kTransformsScene = {"Transform stack", "", Load, Unload, nullptr, Draw, nullptr};

}  // namespace demo
