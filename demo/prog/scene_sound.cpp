// Sound: three effects on keys B, C and W, played through the sound plug-in with their own pan
// and pitch, and music that streams and loops from the start (M stops and starts it with a fade). Each pad lights
// up and sends out a ring when its sound starts. A plays every pad at once, three times over at full
// volume and at three pitches: far past full scale summed, it comes out loud and clean, not crackling.
#include <kalde/sound_std.h>

#include <cmath>
#include <cstdio>

#include "demo.h"

namespace demo {
namespace {

struct Pad {
  const char* name;
  const char* label;
  int32_t key;
  float x, r, g, b;
  Sound* sound;
  float started;  // Seconds() of the last start; negative before the first
};

Pad g_pads[] = {{"sounds/blip", "B  blip", KEY_B, 180.0f, 0.4f, 0.9f, 1.0f, nullptr, -10.0f},
                {"sounds/chime", "C  chime", KEY_C, 400.0f, 1.0f, 0.85f, 0.4f, nullptr, -10.0f},
                {"sounds/whoosh", "W  whoosh", KEY_W, 620.0f, 0.9f, 0.5f, 1.0f, nullptr, -10.0f}};
Sound* g_music = nullptr;
bool g_music_on = false;
bool g_silent = false;  // a play was refused: no audio device or no sound plug-in
int g_plays = 0;

void ToggleMusic();

void Load() {
  for (Pad& pad : g_pads) pad.sound = Kd()->LoadSound(pad.name);
  g_music = Kd()->LoadSound("music/loop");
  ToggleMusic();  // the demo opens with its music playing
}

void Unload() {
  if (g_music_on) Kd()->StopMusic(0.0f);
  for (Pad& pad : g_pads)
    if (pad.sound) Kd()->ReleaseSound(pad.sound);
  if (g_music) Kd()->ReleaseSound(g_music);
  g_music = nullptr;
}

void Play(Pad& pad) {
  pad.started = Seconds();
  if (!pad.sound) return;
  // Pan follows the pad's place on the screen; every other play a fifth higher.
  const float pan = (pad.x - kWidth * 0.5f) / (kWidth * 0.5f);
  const float pitch = (g_plays++ % 2) ? 1.5f : 1.0f;
  if (KdSndPlay(Kd(), pad.sound, 0.8f, pan, pitch) == 0) g_silent = true;
}

void PlayAll() {
  for (Pad& pad : g_pads) {
    pad.started = Seconds();
    if (!pad.sound) continue;
    const float pitches[] = {1.0f, 1.5f, 2.0f};
    for (float pitch : pitches)
      if (KdSndPlay(Kd(), pad.sound, 1.0f, 0.0f, pitch) == 0) g_silent = true;
  }
}

void ToggleMusic() {
  if (!g_music) return;
  g_music_on = !g_music_on;
  if (g_music_on)
    Kd()->PlayMusic(g_music, 0.6f, 1.0f);
  else
    Kd()->StopMusic(1.0f);
}

void Key(int32_t key) {
  for (Pad& pad : g_pads)
    if (key == pad.key) Play(pad);
  if (key == KEY_A) PlayAll();
  if (key == KEY_M) ToggleMusic();
}

void DrawPad(const Pad& pad) {
  const float age = Seconds() - pad.started;
  const float glow = age < 1.0f ? 1.0f - age : 0.0f;
  const float y = 230.0f;
  Panel(pad.x - 70.0f, y - 70.0f, 140.0f, 140.0f, pad.r * (0.25f + 0.6f * glow), pad.g * (0.25f + 0.6f * glow),
        pad.b * (0.25f + 0.6f * glow), 0.95f);
  if (age < 1.5f) {  // a ring running out from the pad
    const float radius = 70.0f + age * 120.0f;
    Kd()->SetColor(pad.r, pad.g, pad.b);
    Kd()->SetAlpha(1.0f - age / 1.5f);
    for (int i = 0; i < 40; ++i) {
      const float a = i * kTurn / 40;
      Kd()->DrawRect(pad.x + std::cos(a) * radius - 2, y + std::sin(a) * radius - 2, 4, 4);
    }
    ResetDrawing();
  }
  Label(pad.x, y + 90.0f, 8, pad.label);
  if (TextFont()) {  // the pad's key, large
    const char letter[2] = {static_cast<char>(pad.key), '\0'};
    Kd()->SetColor(pad.r, pad.g, pad.b);
    Kd()->SetTextTransform(4.0f + glow, 4.0f + glow, 0.0f);
    Label(pad.x, y, 8 | 4, letter);
    ResetDrawing();
  }
}

// Bars that move with the music's eighth notes (four a second), a picture of the loop's rhythm.
void DrawMusic() {
  const float y = 470.0f;
  Label(kWidth * 0.5f, y - 60.0f, 8, g_music_on ? "M  music: on (streamed, looping)" : "M  music: off");
  if (!g_music_on) return;
  const float beat = Seconds() * 4.0f;
  const float fraction = beat - std::floor(beat);
  for (int i = 0; i < 24; ++i) {
    const float height = 10.0f + 50.0f * (1.0f - fraction) * (0.5f + 0.5f * std::sin(i * 0.9f + std::floor(beat)));
    float rgb[3];
    HueToColour(i * 0.25f + Seconds() * 0.5f, rgb);
    Kd()->SetColor(rgb[0], rgb[1], rgb[2]);
    Kd()->DrawRect(160.0f + i * 20.0f, y + 60.0f - height, 14.0f, height);
  }
  Kd()->SetColor(1, 1, 1);
}

void Draw() {
  for (const Pad& pad : g_pads) DrawPad(pad);
  DrawMusic();
  if (g_silent) Label(kWidth * 0.5f, 80.0f, 8, "No audio device: the sounds play silently.");
  // While touring, the pads play by themselves, one after another.
  if (Touring()) {
    static int last = -1;
    const int step = static_cast<int>(Seconds() * 3.0f);
    if (step != last) {
      last = step;
      Play(g_pads[step % 3]);
    }
  }
}

}  // namespace

const Scene kSoundScene = {"Sound and music", "B C W: sounds   A: all at once   M: music", Load, Unload, nullptr, Draw, Key};

}  // namespace demo
