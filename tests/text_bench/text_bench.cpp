// Text through PrintText against the same glyph quads handed to DrawRawQuad, run on demand:
//   kalde_text_bench.exe [seconds per measurement]
// Both draw 2,000 glyphs of the built-in font a frame on gfx_d3d8; the text path formats, decodes,
// breaks and places the text every frame, the raw path only draws quads laid out beforehand. They
// run in alternating rounds (the best of each is kept). Text layout should keep at least 0.8 of
// the raw rate.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "font/builtin_font.h"
#include "font/text.h"
#include "font/text_layout.h"
#include "harness/bench_host.h"

namespace {

using kalde_test::BenchNow;
using kalde_test::PumpBenchMessages;

constexpr int kWidth = 640;
constexpr int kHeight = 640;
constexpr int kLines = 40;
constexpr int kColumns = 50;

// Glyphs per second at the median frame time of frames run for about `seconds`.
template <typename Frame>
double Measure(int glyphs, double seconds, Frame frame) {
  frame();  // warm-up
  std::vector<double> times;
  const double start = BenchNow();
  do {
    const double frame_start = BenchNow();
    frame();
    times.push_back(BenchNow() - frame_start);
    PumpBenchMessages();
  } while (BenchNow() - start < seconds || times.size() < 3);
  std::sort(times.begin(), times.end());
  return glyphs / times[times.size() / 2];
}

struct GlyphQuad {
  Bitmap* bitmap;
  RenderVertex corners[4];
};

// The quads PrintText draws for the text at (0, 0), laid out once.
std::vector<GlyphQuad> LayOutOnce(Font* font, const std::string& text) {
  static uint32_t chars[kTextBufferSize];
  static TextLine lines[kLatin1MaxLines];
  int32_t count = KDI_DecodeText(text.c_str(), int32_t(text.size()), false, chars, kTextBufferSize);
  TextServices services{};
  int32_t line_count = KDI_BreakTextLines(font, chars, count, g_core.text_width, services, lines, kLatin1MaxLines);
  struct Collect {
    std::vector<GlyphQuad> quads;
    float top;
  } collect{{}, float(font->baseline - font->height)};
  TextWalkSink sink{};
  sink.user = &collect;
  sink.glyph = [](void* user, const Glyph* glyph, float x, float y) {
    Collect* c = static_cast<Collect*>(user);
    const Bitmap& b = glyph->bitmap;
    float w = float(b.width), h = float(b.height), top = c->top + y;
    uint32_t colour = g_core.quad[0].color;
    c->quads.push_back({const_cast<Bitmap*>(&b),
                        {{x, top, 0.5f, colour, b.hw.u0, b.hw.v0},
                         {x + w, top, 0.5f, colour, b.hw.u1, b.hw.v0},
                         {x, top + h, 0.5f, colour, b.hw.u0, b.hw.v1},
                         {x + w, top + h, 0.5f, colour, b.hw.u1, b.hw.v1}}});
  };
  KDI_WalkTextLines(font, chars, lines, line_count, 0, float(font->line_height), services, sink);
  return collect.quads;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? atof(argv[1]) : 1.0;
  const int rounds = 3;

  HWND window = nullptr;
  RendImp* renderer = kalde_test::StartBenchRenderer("text benchmark", kWidth, kHeight, &window);
  if (!renderer) return 1;
  KDI_SetTextDefaults();
  KD_SetTextWidth(kWidth);

  Font* font = KDI_GetBuiltInFont();
  if (!font || !font->atlas.hw.ready) {
    fprintf(stderr, "the built-in font could not be loaded\n");
    return 1;
  }
  std::string text;
  for (int line = 0; line < kLines; ++line) {
    for (int column = 0; column < kColumns; ++column) text += char(column % 10 == 9 ? ' ' : 'A' + (line * kColumns + column) % 58);
    if (line + 1 < kLines) text += '\n';
  }
  const std::vector<GlyphQuad> quads = LayOutOnce(font, text);
  const int glyphs = int(quads.size());
  KdTable* kd = g_kd;

  auto through_text = [&] {
    renderer->BeginFrame(KD_EYE_MONO);
    renderer->Clear(0, 0, 0);
    kd->PrintText(font, 0, 0, "%s", text.c_str());
    renderer->EndFrame();
  };
  auto raw = [&] {
    renderer->BeginFrame(KD_EYE_MONO);
    renderer->Clear(0, 0, 0);
    for (const GlyphQuad& quad : quads) kd->DrawRawQuad(quad.bitmap, quad.corners);
    renderer->EndFrame();
  };
  double best_text = 0, best_raw = 0;
  for (int round = 0; round < rounds; ++round) {
    best_text = std::max(best_text, Measure(glyphs, seconds, through_text));
    best_raw = std::max(best_raw, Measure(glyphs, seconds, raw));
  }
  double layout_start = BenchNow();
  for (int i = 0; i < 200; ++i) kd->GetTextWidth(font, "%s", text.c_str());
  printf("layout alone (GetTextWidth): %.1f us a frame\n", (BenchNow() - layout_start) / 200 * 1e6);
  double ratio = best_raw > 0 ? best_text / best_raw : 0;
  printf("%d glyphs per frame, %d rounds of %.1f s, best of each kept\n", glyphs, rounds, seconds);
  printf("PrintText %10.0f glyphs/s   DrawRawQuad %10.0f glyphs/s   ratio %.3f %s\n", best_text, best_raw, ratio,
         ratio >= 0.8 ? "(goal 0.8 met)" : "(below the goal 0.8)");

  renderer->Shutdown();
  DestroyWindow(window);
  return 0;
}
