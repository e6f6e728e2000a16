// Sprites: one picture drawn plain, turned, scaled, tinted and in part; a riveted plate lit by a
// circling light through the lighting shader; a crate magnified with point and with linear
// filtering; a crate sliding through a clip window; and the player, a star that a gamepad steers.
#include <kalde/gamepad.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "demo.h"

namespace demo {
namespace {

Bitmap* g_star = nullptr;
Bitmap* g_orb = nullptr;
Bitmap* g_crate = nullptr;
Bitmap* g_plate_normals = nullptr;
Bitmap* g_plate_colours = nullptr;
Shader* g_plain = nullptr;
Shader* g_lit = nullptr;

const SpriteSlot kSprites[] = {{&g_star, "sprites/star"},
                               {&g_orb, "sprites/orb"},
                               {&g_crate, "sprites/crate"},
                               {&g_plate_normals, "shaded/plate-normals"},
                               {&g_plate_colours, "shaded/plate-colours"}};

void Load() {
  LoadSprites(kSprites);
  g_plain = Kd()->shaders->GetShader(nullptr);
  g_lit = Kd()->shaders->GetShader("!DOT3_DIRECTIONAL");
}
void Unload() { ReleaseSprites(kSprites); }

// A row of stars: each turns at its own pace, grows and shrinks, and takes its own tint.
void DrawStars() {
  if (!g_star) return;
  float rgb[3];
  for (int i = 0; i < 7; ++i) {
    const float t = Seconds();
    HueToColour(t * 0.7f + i * 0.9f, rgb);
    Kd()->SetColor(rgb[0], rgb[1], rgb[2]);
    const float scale = 0.55f + 0.3f * std::sin(t * 1.7f + i * 0.8f);
    Kd()->DrawBitmapRotated(g_star, 100.0f + i * 100.0f, 150.0f, t * (0.6f + 0.25f * i) * (i % 2 ? -1 : 1), scale);
  }
  Kd()->SetColor(1, 1, 1);
  Label(kWidth * 0.5f, 215.0f, 8, "rotated, scaled and tinted: one picture, seven draws");
}

// Orbs fading in and out, and a wave of them on one line.
void DrawOrbs() {
  if (!g_orb) return;
  for (int i = 0; i < 12; ++i) {
    const float t = Seconds() * 2.0f + i * 0.45f;
    Kd()->SetColor(0.4f + 0.6f * (i / 11.0f), 0.8f, 1.0f - 0.6f * (i / 11.0f));
    Kd()->SetAlpha(0.35f + 0.65f * (0.5f + 0.5f * std::sin(t)));
    Kd()->DrawBitmapRotated(g_orb, 60.0f + i * 38.0f, 280.0f + 22.0f * std::sin(t), 0.0f, 0.6f + 0.2f * std::cos(t));
  }
  Kd()->SetAlpha(1);
  Kd()->SetColor(1, 1, 1);
  Label(270.0f, 322.0f, 8, "alpha and colour per draw");
}

// The plate: its normal map on stage 0, its colours on stage 1, and a light that circles it,
// tilted towards the viewer, as the lighting shader's direction.
void DrawLitPlate() {
  if (!g_plate_normals || !g_plate_colours || !g_plain || !g_lit) return;
  const float t = Seconds() * 1.3f;
  const float light[3] = {0.75f * std::cos(t), 0.75f * std::sin(t), 0.66f};
  KdShaderTable* shaders = Kd()->shaders;
  shaders->SelectShader(g_lit);
  shaders->SetShaderTexture(0, g_plate_normals);
  shaders->SetShaderTexture(1, g_plate_colours);
  for (int i = 0; i < 3; ++i) shaders->SetShaderParameter(g_lit, i, &light[i]);
  shaders->DrawBitmapShaded(g_plate_normals, 640.0f, 275.0f, 0.0f, 1.0f);
  shaders->SetShaderTexture(1, nullptr);
  shaders->SelectShader(g_plain);
  Label(640.0f, 336.0f, 8, "lit by a circling light (shader)");
}

// Crates: whole, rocking, the left half only, magnified with point and with linear filtering,
// and one sliding through a clip window.
void DrawCrates() {
  if (!g_crate) return;
  const float y = 380.0f;
  const float half_width = g_crate->width * 0.5f;
  Kd()->DrawBitmap(g_crate, 40.0f, y);
  Kd()->DrawBitmapRotated(g_crate, 120.0f, y + 16.0f, 0.35f * std::sin(Seconds() * 2.0f), 1.0f);
  Kd()->DrawBitmapPart(g_crate, 170.0f, y, 0, 0, half_width, static_cast<float>(g_crate->height));
  Label(110.0f, y + 50.0f, 8, "plain, turned, half");

  Kd()->SetFilterMode(FILTER_POINT);
  Kd()->DrawBitmapRotated(g_crate, 290.0f, y + 40.0f, 0.0f, 2.4f);
  Kd()->SetFilterMode(FILTER_LINEAR);
  Kd()->DrawBitmapRotated(g_crate, 390.0f, y + 40.0f, 0.0f, 2.4f);
  Label(340.0f, y + 90.0f, 8, "point and linear filtering");

  Panel(500.0f, y - 4.0f, 260.0f, 58.0f, 0.1f, 0.1f, 0.15f, 0.9f);
  SetSceneClip(520.0f, y, 220.0f, 50.0f);
  const float slide = std::fmod(Seconds() * 90.0f, 300.0f);
  Kd()->DrawBitmapRotated(g_crate, 480.0f + slide, y + 25.0f, slide * 0.03f, 1.3f);
  Kd()->ResetClipRect();
  Label(630.0f, y + 62.0f, 8, "clipped to a window");
}

// The player: the first connected gamepad (inp_pad.dll, named in prog.xml) moves it with its left
// stick or D-pad; A spins it and shakes the pad a little.
struct Player {
  float x = kWidth * 0.5f, y = 505.0f;
  float angle = 0.0f, spin = 0.0f;
  float last_seconds = -1.0f;
};
Player g_player;

int FirstPad() {
  for (int pad = 0; pad < KD_PAD_COUNT; ++pad)
    if (Kd()->GetKey(KD_PAD_CODE(pad, KD_PAD_CONNECTED))) return pad;
  return -1;
}

void MovePlayer(int pad) {
  const float now = Seconds();
  const float dt = g_player.last_seconds < 0 ? 0.0f : std::min(now - g_player.last_seconds, 0.1f);
  g_player.last_seconds = now;
  g_player.angle += g_player.spin * 14.0f * dt;
  g_player.spin = std::max(0.0f, g_player.spin - dt);
  if (pad < 0) return;
  KdTable* kd = Kd();
  // Sticks give -1..1 with y up; the screen's y runs down.
  float dx = kd->GetAxis(KD_PAD_CODE(pad, KD_PAD_LEFT_X));
  float dy = -kd->GetAxis(KD_PAD_CODE(pad, KD_PAD_LEFT_Y));
  if (kd->GetKey(KD_PAD_CODE(pad, KD_PAD_DPAD_LEFT))) dx = -1.0f;
  if (kd->GetKey(KD_PAD_CODE(pad, KD_PAD_DPAD_RIGHT))) dx = 1.0f;
  if (kd->GetKey(KD_PAD_CODE(pad, KD_PAD_DPAD_UP))) dy = -1.0f;
  if (kd->GetKey(KD_PAD_CODE(pad, KD_PAD_DPAD_DOWN))) dy = 1.0f;
  g_player.x = std::clamp(g_player.x + dx * 320.0f * dt, 30.0f, kWidth - 30.0f);
  g_player.y = std::clamp(g_player.y + dy * 320.0f * dt, 70.0f, kHeight - 95.0f);  // above the legend
  // Bit 0: pressed since the last read, so one press spins once however long it is held.
  if (kd->GetKey(KD_PAD_CODE(pad, KD_PAD_A)) & 1) {
    g_player.spin = 1.0f;
    KdPadSetRumble(kd, pad, 0.3f, 0.6f, 0.15f);
  }
}

void DrawPlayer() {
  const int pad = FirstPad();
  MovePlayer(pad);
  if (!g_star) return;
  Kd()->SetColor(1.0f, 0.85f, 0.3f);
  Kd()->DrawBitmapRotated(g_star, g_player.x, g_player.y, g_player.angle, 1.1f);
  Kd()->SetColor(1, 1, 1);
  char text[64];
  if (pad >= 0) snprintf(text, sizeof text, "you (gamepad %d)", pad + 1);
  Label(g_player.x, g_player.y + 34.0f, 8, pad >= 0 ? text : "connect a gamepad to steer me");
}

void Draw() {
  DrawStars();
  DrawOrbs();
  DrawLitPlate();
  DrawCrates();
  DrawPlayer();
}

}  // namespace

const Scene kSpritesScene = {"Sprites", "pad: stick/D-pad moves the star, A spins", Load, Unload, nullptr,
                             Draw, nullptr};

}  // namespace demo
