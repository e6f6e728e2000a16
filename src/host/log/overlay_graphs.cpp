// The developer overlay's graphs: memory use over time (F2) and the frame times (F3).
#include <stdio.h>

#include <algorithm>

#include "core/engine.h"
#include "draw/draw.h"
#include "font/builtin_font.h"
#include "font/text.h"
#include "log/console.h"
#include "log/console_overlay.h"
#include "resources/resource_usage.h"

namespace {

// Turns the developer overlay's samples into two line graphs. Memory readings are appended to
// three parallel series that the caller keeps between frames; the drawing step first trims them to
// the width at hand, then fits the vertical scale and draws grid and curves. Frame times go into a
// fixed ring that is filled and drawn by the same call, so it holds only frames during which that
// graph was shown. Both drawing functions change the caller's history as well as the screen.
constexpr int32_t kMegabyte = 1048576;
constexpr int32_t kGridStep = 5 * 1048576;
constexpr float kGraphLeft = 44.0f;
constexpr float kGraphMargin = 88.0f;
// Measured, never drawn: its width in the console font is the room kept free to the right of the
// curves for their labels.
constexpr const char* kWidestLabel = "GPU 100.1 MB (peak 100.1 MB)";
constexpr int32_t kStillSamples = 4;

constexpr float kRingLeft = 10.0f;
constexpr float kRingBottom = 110.0f;
constexpr float kRingHeight = 100.0f;
constexpr float kRingTopSeconds = 0.1f;
constexpr float kMarkSeconds = 0.033f;

void Colour(float red, float green, float blue, float alpha) {
  KD_SetColor(red, green, blue);
  KD_SetAlpha(alpha);
}

void Append(std::vector<int32_t>& samples, int32_t* peak, int32_t value) {
  samples.push_back(value);
  if (value > *peak) *peak = value;
}

float Megabytes(int32_t bytes) { return static_cast<float>(bytes) / static_cast<float>(kMegabyte); }

struct GraphArea {
  float height, top_value, step;
  // Maps bytes to screen height with y growing downwards: 0 lies on the bottom edge and top_value
  // on the top. With height 600 and a top of 15 MB, 5 MB gives 600 - 5/15 * 600 = 400.
  float Y(int32_t value) const { return height - static_cast<float>(value) / top_value * height; }
};

// The label is a printf format that must take exactly two floating-point values, the newest sample
// and the peak, both in megabytes. A single sample draws no line, only the end marker and the
// label.
void DrawCurve(Font* font, const GraphArea& area, const std::vector<int32_t>& samples, int32_t peak, const char* label,
               float red, float green, float blue) {
  if (samples.empty()) return;
  Colour(red, green, blue, 1.0f);
  float x = kGraphLeft;
  float y = area.Y(samples[0]);
  for (size_t i = 1; i < samples.size(); ++i) {
    float next_x = x + area.step, next_y = area.Y(samples[i]);
    KD_DrawLine(x, y, next_x, next_y);
    x = next_x;
    y = next_y;
  }
  // x and y have stopped at the newest sample, so the 3 by 3 square is centred on it and the label
  // follows its height.
  KD_DrawRect(x - 1.0f, y - 1.0f, 3.0f, 3.0f);
  char text[96];
  snprintf(text, sizeof text, label, Megabytes(samples.back()), Megabytes(peak));
  KDI_DrawText(font, x + 6.0f, y - KDI_ConsoleLineHeight(font) * 0.5f, text);
}

}  // namespace

void KDI_SampleMemory(MemoryHistory& history) {
  int32_t total = g_core.keys[KD_VALUE_MEM_TOTAL];
  size_t count = history.total.size();
  // The size test must come first, since end() - 4 is invalid on a shorter vector. Only the total
  // is compared: a change in the GPU values alone adds no sample while the total stands still.
  if (count >= static_cast<size_t>(kStillSamples) &&
      std::all_of(history.total.end() - kStillSamples, history.total.end(), [&](int32_t v) { return v == total; }))
    return;
  // The three series grow together and are trimmed together, so one index means the same moment in
  // each.
  Append(history.total, &history.peak_total, total);
  Append(history.gpu, &history.peak_gpu, g_core.keys[KD_VALUE_MEM_GPU]);
  Append(history.exact, &history.peak_exact, g_core.keys[KD_VALUE_MEM_GPU_EXACT]);
}

void KDI_DrawMemoryGraph(MemoryHistory& history, float width, float height) {
  KD_SetBlendMode(BLEND_ALPHA);
  Font* font = KDI_ConsoleFont();
  float label_width = 0.0f, label_height = 0.0f;
  KDI_MeasureTextOf(font, kWidestLabel, &label_width, &label_height);
  // The oldest samples go once the curves and their labels no longer fit.
  float room = width - kGraphMargin - label_width;
  // A negative float must not be converted to size_t, so a narrow area falls back to one sample.
  // With width 800 and a label 200 wide, room is 512 and up to 512 samples stay.
  size_t fitting = room > 1.0f ? static_cast<size_t>(room) : 1;
  while (history.total.size() > fitting) {
    history.total.erase(history.total.begin());
    history.gpu.erase(history.gpu.begin());
    history.exact.erase(history.exact.begin());
  }
  // Neither this maximum nor the peaks fall when old samples are dropped, so the scale doesn't
  // jump back once a high reading has left the graph.
  for (const std::vector<int32_t>* samples : {&history.total, &history.gpu, &history.exact})
    for (int32_t value : *samples) history.largest = std::max(history.largest, value);

  GraphArea area;
  area.height = height;
  // One grid step of headroom keeps the highest sample below the top edge. The initial 10 MB gives
  // a top of 15 MB, with grid lines at 5 and 10 MB.
  area.top_value = static_cast<float>(history.largest) + static_cast<float>(kGridStep);
  // Samples stand two pixels apart while that fits, then one: with room for 512, the change comes
  // at the 257th sample.
  area.step = static_cast<float>(history.total.size()) * 2.0f <= room ? 2.0f : 1.0f;

  Colour(0.0f, 0.0f, 0.1f, 0.6f);
  KD_DrawRect(0.0f, 0.0f, width, height);
  Colour(0.4f, 0.4f, 0.5f, 0.6f);
  KD_DrawRect(0.0f, height - 4.0f, width, 4.0f);

  float line_height = KDI_ConsoleLineHeight(font);
  for (int64_t value = kGridStep; static_cast<float>(value) < area.top_value; value += kGridStep) {
    float y = area.Y(static_cast<int32_t>(value));
    Colour(0.5f, 0.5f, 0.6f, 0.5f);
    KD_DrawLine(0.0f, y, width, y);
    char text[32];
    snprintf(text, sizeof text, "%d MB", static_cast<int>(value / kMegabyte));
    Colour(0.8f, 0.8f, 0.8f, 1.0f);
    KDI_DrawText(font, 2.0f, y - line_height, text);
  }
  DrawCurve(font, area, history.gpu, history.peak_gpu, "GPU %.1f MB (peak %.1f MB)", 1.0f, 0.6f, 0.2f);
  DrawCurve(font, area, history.exact, history.peak_exact, "GPU NPOT %.1f MB (peak %.1f MB)", 1.0f, 1.0f, 0.3f);
  DrawCurve(font, area, history.total, history.peak_total, "Total mem %.1f MB (peak %.1f MB)", 0.3f, 1.0f, 0.3f);
}

void KDI_DrawFrameTimeGraph(FrameTimeRing& ring, float dt, float width) {
  int32_t length = std::min(static_cast<int32_t>(width) - 20, FrameTimeRing::kCapacity);
  if (length < 2) return;
  // The length follows the width, so after the area narrows the old write position may lie outside
  // the part in use.
  if (ring.write >= length || ring.write < 0) ring.write = 0;
  ring.samples[ring.write] = dt;
  KD_SetBlendMode(BLEND_ALPHA);

  Colour(0.0f, 0.0f, 0.0f, 0.8f);
  KD_DrawRect(kRingLeft, kRingBottom - kRingHeight, static_cast<float>(length), kRingHeight);
  Colour(0.0f, 1.0f, 0.0f, 1.0f);
  char text[32];
  snprintf(text, sizeof text, "High: %dms", static_cast<int>(kRingTopSeconds * 1000.0f + 0.5f));
  KDI_DrawText(KDI_GetBuiltInFont(), kRingLeft + 2.0f, kRingBottom - kRingHeight + 2.0f, text);
  Colour(1.0f, 0.0f, 0.0f, 0.5f);
  // 0.033 of 0.1 s is 33 of the 100 pixels, which puts the line at y = 77.
  float mark = kRingBottom - kMarkSeconds / kRingTopSeconds * kRingHeight;
  KD_DrawLine(kRingLeft, mark, kRingLeft + static_cast<float>(length), mark);

  // The sample just stored stands at the left edge, then the oldest on to the second newest.
  Colour(0.0f, 1.0f, 0.0f, 1.0f);
  float previous_y = 0.0f;
  for (int32_t j = 0; j < length; ++j) {
    // With length 5 and write 2 the slots are read as 2, 3, 4, 0, 1: newest, oldest, and on to the
    // second newest.
    float seconds = ring.samples[(ring.write + j) % length];
    // Frames longer than 0.1 s are drawn flat along the top edge instead of leaving the box.
    float share = std::min(std::max(seconds / kRingTopSeconds, 0.0f), 1.0f);
    float y = kRingBottom - share * kRingHeight;
    if (j > 0) KD_DrawLine(kRingLeft + static_cast<float>(j - 1), previous_y, kRingLeft + static_cast<float>(j), y);
    previous_y = y;
  }
  // Advanced only after drawing, because the loop takes ring.write as the newest sample.
  ring.write = (ring.write + 1) % length;
}
