// Text: the engine's built-in font at several sizes, a paragraph wrapped to a box with colour
// codes inline, the three alignments against a guide line, a measured box, and turning text.
#include <cmath>

#include "demo.h"

namespace demo {
namespace {

// SetTextFlags: 1 the line ends at x, 8 centred on x; 2 the block ends at y, 4 centred on y.
constexpr int32_t kRight = 1, kCentre = 8, kMiddle = 4;

void DrawSizes(Font* font) {
  float y = 40.0f;
  const float sizes[] = {1.0f, 2.0f, 3.0f};
  for (float size : sizes) {
    Kd()->SetTextTransform(size, size, 0.0f);
    Kd()->PrintText(font, 40.0f, y, "Size %.0fx", size);
    y += 16.0f * size + 8.0f;
  }
  Kd()->SetTextTransform(1, 1, 0);
}

void DrawParagraph(Font* font) {
  const float width = 320.0f, left = 40.0f, top = 180.0f;
  const float wobble = 40.0f * std::sin(Seconds() * 0.8f);
  Panel(left - 8.0f, top - 8.0f, width + wobble + 16.0f, 100.0f, 0.1f, 0.12f, 0.2f, 0.85f);
  Kd()->SetTextWidth(width + wobble);
  Kd()->PrintText(font, left, top,
                  "Text wraps to its box as the box |#FFD040|breathes|#FFFFFF|. Colour codes switch "
                  "the colour |#60E0FF|inside a line|#FFFFFF|, even |#FF7080|mid-word|#FFFFFF|, and "
                  "carry |#FFFFFF80|alpha|#FFFFFFFF| too.\nA new line starts where the text says so.");
  Kd()->SetTextWidth(kWidth);
}

void DrawAlignment(Font* font) {
  const float x = 600.0f;
  Kd()->SetColor(1, 0.8f, 0.3f);
  Kd()->SetAlpha(0.5f);
  Kd()->DrawRect(x, 40.0f, 1, 100.0f);
  Kd()->SetAlpha(1);
  Kd()->SetColor(1, 1, 1);
  Kd()->PrintText(font, x, 50.0f, "left: starts at the line");
  Kd()->SetTextFlags(kCentre);
  Kd()->PrintText(font, x, 80.0f, "centred on the line");
  Kd()->SetTextFlags(kRight);
  Kd()->PrintText(font, x, 110.0f, "right: ends at the line");
  Kd()->SetTextFlags(0);
}

void DrawMeasured(Font* font) {
  const char* text = "MeasureText knows my size";
  float width = 0, height = 0;
  Kd()->SetTextTransform(1.5f, 1.5f, 0.0f);
  Kd()->MeasureText(font, &width, &height, "%s", text);
  const float x = 430.0f, y = 200.0f;
  Panel(x - 6, y - 4, width + 12, height + 8, 0.3f, 0.15f, 0.35f, 0.8f);
  Kd()->PrintText(font, x, y, "%s", text);
  Kd()->SetTextTransform(1, 1, 0);
}

void DrawTurning(Font* font) {
  const float t = Seconds();
  Kd()->SetTextFlags(kCentre | kMiddle);
  const char* const words[] = {"KALDE", "turns", "text"};
  const float places[3][2] = {{580.0f, 330.0f}, {480.0f, 420.0f}, {690.0f, 420.0f}};
  for (int i = 0; i < 3; ++i) {
    float rgb[3];
    HueToColour(t + i * 2.0f, rgb);
    Kd()->SetColor(rgb[0], rgb[1], rgb[2]);
    const float scale = (i == 0 ? 3.0f : 2.0f) + 0.5f * std::sin(t * 1.2f + i);
    Kd()->SetTextTransform(scale, scale, (i == 0 ? 0.3f * std::sin(t) : t * (i == 1 ? -0.8f : 0.8f)));
    Kd()->PrintText(font, places[i][0], places[i][1], "%s", words[i]);
  }
  Kd()->SetTextTransform(1, 1, 0);
  Kd()->SetTextFlags(0);
  Kd()->SetColor(1, 1, 1);
  Label(580.0f, 480.0f, kCentre, "scaled and rotated about its centre");
}

void Draw() {
  Font* font = TextFont();
  if (!font) return;
  DrawSizes(font);
  DrawParagraph(font);
  DrawAlignment(font);
  DrawMeasured(font);
  DrawTurning(font);
  Label(40.0f, 520.0f, 0, "All of this in the built-in font, made at build time from a TrueType source.");
}

}  // namespace

const Scene kTextScene = {"Text", "", nullptr, nullptr, nullptr, Draw, nullptr, nullptr};

}  // namespace demo
