// Shared by the demo's scenes: the kd table, the clock, the scene record, the drawing helpers and
// the coordinates every scene draws in.
#pragma once

#include <kalde/kalde.h>
#include <kalde/input_codes.h>

namespace demo {

// Every scene draws in an 800 x 600 area; the overview shrinks all of them onto one screen with
// a transform, so a scene never needs to know where it is shown.
constexpr float kWidth = 800.0f;
constexpr float kHeight = 600.0f;
constexpr float kTurn = 6.2831853f;

KdTable* Kd();
// Seconds since the demo started.
float Seconds();
// The engine's built-in font.
Font* TextFont();
// Fonts generated from TrueType files on first use; the built-in font when generation failed.
Font* TitleFont();
Font* SerifFont();
// True while the demo steps through its scenes by itself (the --tour switch).
bool Touring();

struct Scene {
  const char* title;
  const char* keys;              // this scene's own keys for the legend, or ""
  void (*load)();                // resources, once in OnInit
  void (*unload)();              // gives them back in OnExit
  void (*prepare)();             // drawing into render targets, before any scene transform
  void (*draw)();                // the scene in its 800 x 600 area
  void (*key)(int32_t key_code);  // key presses while the scene is shown alone (may be null)
};

extern const Scene kSpritesScene;
extern const Scene kAnimationScene;
extern const Scene kEffectsScene;
extern const Scene kTransformsScene;
extern const Scene kTextScene;
extern const Scene kSoundScene;

// The renderer re-created its render targets: the effects scene clears its trails again.
void EffectsTargetLost();

// A smooth walk around the colour wheel, kept away from black.
void HueToColour(float hue, float* rgb);
// A 4x4 matrix (row by row, translation in elements 3 and 7) that turns by `angle`, scales by
// `scale` and moves the origin to (x, y).
void Placement(float x, float y, float angle, float scale, float* matrix16);

// Where the current scene is shown: its area's top-left corner on the screen and its scale.
// Clip rectangles are screen pixels, so scenes clip through SetSceneClip.
void SetSceneArea(float x, float y, float scale);
void SetSceneClip(float x, float y, float width, float height);

// Loaded with a reference of the demo's own, given back with Release.
Bitmap* LoadSprite(const char* name);
void Release(Bitmap*& bitmap);
// A scene's pictures: where each goes and its name.
struct SpriteSlot {
  Bitmap** bitmap;
  const char* name;
};
template <int N>
void LoadSprites(const SpriteSlot (&slots)[N]) {
  for (const SpriteSlot& slot : slots) *slot.bitmap = LoadSprite(slot.name);
}
template <int N>
void ReleaseSprites(const SpriteSlot (&slots)[N]) {
  for (const SpriteSlot& slot : slots) Release(*slot.bitmap);
}

// Colour, alpha, blending and text layout back to plain white, left-aligned, unscaled text.
void ResetDrawing();
// A filled rectangle with a one-pixel outline, for panels and frames.
void Panel(float x, float y, float width, float height, float r, float g, float b, float alpha);
// A small label in the built-in font; `flags` as SetTextFlags (8 centres on x).
void Label(float x, float y, int32_t flags, const char* text);

}  // namespace demo
