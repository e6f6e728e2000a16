// The overlay step of every render pass: the frame rate, the developer-mode function keys
// (F1 rate, F2 memory graph, F3 frame times, F4 resource report, F5 reload of all bitmaps,
// F6 info page), then the console.
#include <math.h>
#include <stdio.h>

#include <memory>

#include "core/config.h"
#include "core/engine.h"
#include "data/extension_calls.h"
#include "draw/draw.h"
#include "font/builtin_font.h"
#include "font/text.h"
#include "log/console.h"
#include "log/console_overlay.h"
#include "resources/bitmaps.h"

namespace {

constexpr int32_t kRateIntervalMs = 1500;
constexpr int32_t kFramesPerMemorySample = 30;

enum FunctionKey { kF1 = 112, kF2 = 113, kF3 = 114, kF4 = 115, kF5 = 116, kF6 = 117 };

struct Overlay {
  int32_t frames = 0;
  int32_t elapsed_ms = 0;
  float rate = 0.0f;
  int32_t developer_frames = 0;
  std::unique_ptr<MemoryHistory> memory;  // made on the first developer-mode frame
  std::unique_ptr<FrameTimeRing> frame_times;
  bool f4_down = false, f5_down = false;
};

Overlay g_overlay;

// The key's state is read without taking its "pressed" mark, which belongs to the program.
bool Held(int32_t code) { return g_core.keys[code] != 0; }

// True once per press.
bool Pressed(int32_t code, bool* was_down) {
  bool down = Held(code);
  bool pressed = down && !*was_down;
  *was_down = down;
  return pressed;
}

void CountFrame(float dt) {
  ++g_overlay.frames;
  // dt comes from whole milliseconds; the small addition keeps float rounding from losing one.
  g_overlay.elapsed_ms += static_cast<int32_t>(floorf(dt * 1000.0f + 0.001f));
  if (g_overlay.elapsed_ms > kRateIntervalMs) {
    g_overlay.rate = static_cast<float>(g_overlay.frames) * 1000.0f / static_cast<float>(g_overlay.elapsed_ms);
    g_overlay.frames = 0;
    g_overlay.elapsed_ms = 0;
  }
}

void DrawRate(float x, float y, bool boxed) {
  Font* font = KDI_GetBuiltInFont();
  char text[32];
  snprintf(text, sizeof text, "%.0f", g_overlay.rate);
  KD_SetBlendMode(BLEND_ALPHA);
  if (boxed) {
    float width = 0.0f, height = 0.0f;
    KDI_MeasureTextOf(font, text, &width, &height);
    KD_SetColor(0.0f, 0.0f, 0.0f);
    KD_SetAlpha(0.8f);
    KD_DrawRect(x, y, width + 8.0f, height + 4.0f);
    x += 4.0f;
    y += 2.0f;
  }
  KD_SetColor(1.0f, 1.0f, 1.0f);
  KD_SetAlpha(1.0f);
  KDI_DrawText(font, x, y, text);
}

// Drops every bitmap's data and loads it again from its file. Pictures the program made and
// render targets have no file: they are left as they are.
void ReloadAllBitmaps() {
  int32_t count = g_core.bitmap_count < KD_MAX_BITMAPS ? g_core.bitmap_count : KD_MAX_BITMAPS;
  for (int32_t i = 0; i < count; ++i) {
    Bitmap* bitmap = &g_core.bitmaps[i];
    if (!bitmap->name || bitmap->ref_count <= 0 || !(bitmap->flags & KD_BITMAP_RELOADABLE) ||
        (bitmap->flags & KD_BITMAP_RENDER_TARGET))
      continue;
    int32_t mode = bitmap->cache_mode;
    if (mode == CACHE_NOTHING) continue;
    KD_SetBitmapCacheMode(bitmap, CACHE_NOTHING);
    KD_SetBitmapCacheMode(bitmap, mode);
  }
}

void DeveloperStep(float dt) {
  Overlay& overlay = g_overlay;
  if (!overlay.memory) overlay.memory.reset(new MemoryHistory);
  if (!overlay.frame_times) overlay.frame_times.reset(new FrameTimeRing);
  if (overlay.developer_frames++ % kFramesPerMemorySample == 0) {
    KD_ExtensionCall("RefreshMemUsageEstimates", nullptr);
    KDI_SampleMemory(*overlay.memory);
  }
  float width = static_cast<float>(g_render_parameters.width);
  float height = static_cast<float>(g_render_parameters.height);
  if (Held(kF1)) DrawRate(100.0f, 50.0f, false);
  if (Held(kF2)) KDI_DrawMemoryGraph(*overlay.memory, width, height);
  if (Held(kF3)) KDI_DrawFrameTimeGraph(*overlay.frame_times, dt, width);
  if (Pressed(kF4, &overlay.f4_down)) KD_ExtensionCall("ListResourceUsage", nullptr);
  if (Pressed(kF5, &overlay.f5_down)) ReloadAllBitmaps();
  if (Held(kF6) || KDI_IsFeatureOn("SHOW_INFO")) KDI_DrawInfoPage();
}

}  // namespace

void KDI_ResetDeveloperOverlay() {
  g_overlay = Overlay();
}

float KDI_OverlayFrameRate() { return g_overlay.rate; }

void KDI_DrawConsoleOverlay(float dt) {
  // The program may have left text flags, a box width or a text transform set; the overlay writes
  // plain lines and hands all three back, so a setting the program made once stays in force.
  int32_t text_flags = g_core.text_flags;
  float text_width = g_core.text_width;
  float text_scale_x = g_core.text_scale_x, text_scale_y = g_core.text_scale_y, text_angle = g_core.text_angle;
  KD_SetTextFlags(0);
  KD_SetTextWidth(0.0f);  // no box: only line ends break a line
  KD_SetTextTransform(1.0f, 1.0f, 0.0f);

  CountFrame(dt);
  if (g_core.show_fps) DrawRate(0.0f, 0.0f, true);
  if (g_core.developer_mode) DeveloperStep(dt);
  KDI_ConsoleAdvance(dt);
  KDI_DrawConsole();

  KD_SetColor(1.0f, 1.0f, 1.0f);
  KD_SetAlpha(1.0f);
  g_core.text_flags = text_flags;
  g_core.text_width = text_width;
  KD_SetTextTransform(text_scale_x, text_scale_y, text_angle);
}
