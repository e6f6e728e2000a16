// Text: the engine's built-in font and two fonts the engine generates on first use from TrueType
// files (fonts/title.xml and fonts/serif.xml name them): sizes, a paragraph wrapped to a box with
// colour codes inline, the three alignments against a guide line, a measured box, and text that
// turns and grows about its centre.
#include <cmath>

#include "demo.h"

namespace demo {
namespace {

// SetTextFlags: 1 the line ends at x, 8 centred on x; 2 the block ends at y, 4 centred on y.
constexpr int32_t kRight = 1, kCentre = 8, kMiddle = 4;

void DrawBuiltIn(Font* font) {
  Kd()->PrintText(font, 40.0f, 40.0f, "The built-in font, at 1x");
  Kd()->SetTextTransform(2.0f, 2.0f, 0.0f);
  Kd()->PrintText(font, 40.0f, 58.0f, "and at 2x");
  Kd()->SetTextTransform(1, 1, 0);

  const float width = 300.0f, left = 40.0f, top = 112.0f;
  const float wobble = 40.0f * std::sin(Seconds() * 0.8f);
  Panel(left - 8.0f, top - 8.0f, width + wobble + 16.0f, 92.0f, 0.1f, 0.12f, 0.2f, 0.85f);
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
  Kd()->DrawRect(x, 36.0f, 1, 84.0f);
  Kd()->SetAlpha(1);
  Kd()->SetColor(1, 1, 1);
  Kd()->PrintText(font, x, 44.0f, "left: starts at the line");
  Kd()->SetTextFlags(kCentre);
  Kd()->PrintText(font, x, 70.0f, "centred on the line");
  Kd()->SetTextFlags(kRight);
  Kd()->PrintText(font, x, 96.0f, "right: ends at the line");
  Kd()->SetTextFlags(0);
}

void DrawGenerated(Font* title, Font* serif) {
  const float left = 410.0f;
  Kd()->PrintText(title, left, 150.0f, "|#FFD040|Generated |#FFFFFF|from TrueType");
  Kd()->SetTextWidth(350.0f);
  Kd()->PrintText(serif, left, 192.0f,
                  "These two fonts did not exist when the demo was built: the engine rasterised "
                  "them from |#90E0FF|DejaVu Sans Bold|#FFFFFF| and |#90E0FF|DejaVu Serif|#FFFFFF| "
                  "the first time they were asked for, kerned them, and saved them for next time.");
  Kd()->SetTextWidth(kWidth);
}

void DrawMeasured(Font* font) {
  const char* text = "MeasureText knows my size";
  float width = 0, height = 0;
  Kd()->MeasureText(font, &width, &height, "%s", text);
  const float x = 40.0f, y = 250.0f;
  Panel(x - 8, y - 5, width + 16, height + 10, 0.3f, 0.15f, 0.35f, 0.8f);
  Kd()->PrintText(font, x, y, "%s", text);
}

void DrawTurning(Font* font) {
  const float t = Seconds();
  Kd()->SetTextFlags(kCentre | kMiddle);
  const char* const words[] = {"KALDE", "turns", "text"};
  const float places[3][2] = {{400.0f, 400.0f}, {200.0f, 440.0f}, {620.0f, 440.0f}};
  for (int i = 0; i < 3; ++i) {
    float rgb[3];
    HueToColour(t + i * 2.0f, rgb);
    Kd()->SetColor(rgb[0], rgb[1], rgb[2]);
    const float scale = (i == 0 ? 2.0f : 1.2f) + 0.3f * std::sin(t * 1.2f + i);
    Kd()->SetTextTransform(scale, scale, (i == 0 ? 0.3f * std::sin(t) : t * (i == 1 ? -0.8f : 0.8f)));
    Kd()->PrintText(font, places[i][0], places[i][1], "%s", words[i]);
  }
  Kd()->SetTextTransform(1, 1, 0);
  Kd()->SetTextFlags(0);
  Kd()->SetColor(1, 1, 1);
  Label(400.0f, 520.0f, kCentre, "scaled and rotated about their centres");
}

void Draw() {
  Font* font = TextFont();
  if (!font) return;
  DrawBuiltIn(font);
  DrawAlignment(font);
  DrawGenerated(TitleFont(), SerifFont());
  DrawMeasured(SerifFont());
  DrawTurning(TitleFont());
}

}  // namespace

const Scene kTextScene = {"Text", "", nullptr, nullptr, nullptr, Draw, nullptr};

}  // namespace demo
