// Where drawing goes: the render target (a bitmap or the screen) and the clip rectangle.
#include <limits.h>

#include <atomic>

#include "core/engine.h"
#include "draw/transform.h"

namespace {

// Set when the switch into a bitmap found the transform stack full, so that the switch back does
// not pop a matrix the program pushed.
bool g_target_push_skipped = false;

// The render target another thread asked to leave (KDI_RequestScreenTarget), or null.
std::atomic<Bitmap*> g_screen_requested_for{nullptr};

void SendTopTransform(RendImp* renderer) {
  float top[16];
  KD_GetTransform(top);
  if (renderer) renderer->SetTransform(top);
}

int32_t TruncateToInt(float value) {
  if (value != value) return 0;
  if (value >= 2147483647.0f) return INT_MAX;
  if (value <= -2147483648.0f) return INT_MIN;
  return static_cast<int32_t>(value);
}

}  // namespace

kd_bool KD_SetRenderTarget(Bitmap* target) {
  Bitmap* current = g_core.render_target;
  if (target == current) return 1;
  RendImp* renderer = g_rendimp;
  bool switched = false;
  if (renderer && g_core.renderer_ready) {
    renderer->Flush();
    switched = renderer->SetRenderTarget(target);
  }
  // A bitmap the renderer refused (not a render target, no device) leaves the host drawing where
  // the renderer draws. From the screen that is the screen. From another bitmap the renderer may
  // have fallen back to the screen: it is sent there for certain, and the host follows, so that a
  // later switch back to that bitmap is not taken for "already current". The screen is always
  // taken back, even without a renderer, so the host never keeps a bitmap being released.
  if (target && !switched) {
    if (!current || !renderer || !g_core.renderer_ready) return 0;
    renderer->SetRenderTarget(nullptr);
    target = nullptr;
  }
  g_screen_requested_for = nullptr;
  if (!current) {
    // Drawing into a bitmap starts with no transform; the switch back restores the screen's.
    g_target_push_skipped = g_core.transform_top >= KD_TRANSFORM_STACK_DEPTH - 1;
    KD_PushTransform(nullptr);
  } else if (!target) {
    if (!g_target_push_skipped) KD_PopTransform();
    g_target_push_skipped = false;
  }
  g_core.render_target = target;
  // The renderer resets its world transform with the target's projection.
  SendTopTransform(renderer);
  return switched ? 1 : 0;
}

void KDI_RequestScreenTarget(Bitmap* target) { g_screen_requested_for = target; }

void KDI_ApplyRequestedScreenTarget() {
  Bitmap* requested = g_screen_requested_for.exchange(nullptr);
  if (requested && requested == g_core.render_target) KD_SetRenderTarget(nullptr);
}

kd_bool KD_SetClipRect(int32_t x, int32_t y, int32_t width, int32_t height) {
  // The program clips the screen in its reference coordinates; a render target has its own pixels.
  if (g_core.autoscale && g_program && !g_core.render_target) {
    float scale_x = g_core.autoscale_scale_x, scale_y = g_core.autoscale_scale_y;
    x = TruncateToInt(static_cast<float>(x) * scale_x + g_core.autoscale_offset_x);
    y = TruncateToInt(static_cast<float>(y) * scale_y + g_core.autoscale_offset_y);
    width = TruncateToInt(static_cast<float>(width) * scale_x);
    height = TruncateToInt(static_cast<float>(height) * scale_y);
  }
  RendImp* renderer = g_rendimp;
  if (!renderer || !g_core.renderer_ready) return 0;
  return renderer->SetClipRect(x, y, width, height) ? 1 : 0;
}

void KD_ResetClipRect() {
  RendImp* renderer = g_rendimp;
  if (!renderer || !g_core.renderer_ready) return;
  // At least the whole back buffer: with autoscaling the program's size is its reference size,
  // which would leave the scaled picture's margins clipped.
  int32_t width = g_program ? g_program->parameters.width : 0;
  int32_t height = g_program ? g_program->parameters.height : 0;
  if (g_screen.native_width > width) width = g_screen.native_width;
  if (g_screen.native_height > height) height = g_screen.native_height;
  renderer->SetClipRect(0, 0, width, height);
}
