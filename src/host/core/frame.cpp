// The frame: queued events, the time step, the program's update and drawing in one or two render
// passes, the present, then the work that must not run while the program draws.
#include "core/frame.h"

#include <math.h>
#include <string.h>

#include "core/engine.h"
#include "core/resolution.h"
#include "data/ad_placeholder.h"
#include "data/extension_screenshot.h"
#include "log/console_overlay.h"
#include "log/log.h"
#include "log/print.h"
#include "platform/events.h"
#include "platform/input_state.h"
#include "resources/resource_queues.h"

namespace {

// A stall longer than this (a debugger, a dragged window) is replaced by one ordinary step, so
// that the program never jumps far ahead.
constexpr int32_t kLongestStepMs = 200;
constexpr int32_t kStepAfterStallMs = 30;
constexpr double kDegreesToRadians = 0.017453292519943295;
constexpr int32_t kTextCentred = 12;

// The result lies between 0 and 200: 250 becomes 30, 200 stays, -5 becomes 1. A 0 passes through,
// and RunProgramFrame then draws without calling OnUpdate.
int32_t ClampElapsed(int32_t elapsed_ms) {
  if (elapsed_ms > kLongestStepMs) return kStepAfterStallMs;
  if (elapsed_ms < 0) {
    if (g_core.developer_mode)
      KD_PrintEx(KD_LOG_WARNING, "********************* Found negative time delta in KDI_Frame: %d\n",
                 static_cast<int>(elapsed_ms));
    // One millisecond rather than 0, so that OnUpdate still runs in this frame.
    return 1;
  }
  return elapsed_ms;
}

// Colour, alpha, blending and text layout as the program expects them at the start of its
// drawing, and as the host's own drawing expects them after it.
void ResetDrawState() {
  g_kd->SetAlpha(1.0f);
  g_kd->SetColor(1.0f, 1.0f, 1.0f);
  g_kd->SetBlendMode(BLEND_ALPHA);
  g_kd->SetTextTransform(1.0f, 1.0f, 0.0f);
}

// out = a x b for row-major 4x4 matrices.
void Multiply(const float* a, const float* b, float* out) {
  // Collected in a local array because out may be one of the inputs: KDI_ScreenTransform passes
  // matrix16 as both a and out.
  float result[16];
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += a[row * 4 + k] * b[k * 4 + column];
      result[row * 4 + column] = sum;
    }
  }
  memcpy(out, result, sizeof result);
}

// In a row-major matrix applied to column vectors the offsets sit in the last column, at elements
// 3 and 7.
void Translation(float x, float y, float* out) {
  memcpy(out, g_identity_matrix, sizeof(float) * 16);
  out[3] = x;
  out[7] = y;
}

// Developer builds show where an advertisement would be; a click may close it.
void DrawAdPlaceholder() {
  if (!g_core.developer_mode) return;
  KdAdPlaceholder* ad = KDI_GetAdPlaceholder();
  if (!ad) return;
  g_kd->SetBlendMode(BLEND_ALPHA);
  if (g_kd->GetKey(KD_CODE_MOUSE_BUTTON_LEFT)) {
    ad->clicked = 1;
    if (ad->close_on_click) {
      KDI_ForgetAdPlaceholder();
      // Leaves at once, so ad is not used after it has been forgotten.
      return;
    }
  }
  float x = ad->x, y = ad->y;
  float width = static_cast<float>(ad->width), height = static_cast<float>(ad->height);
  g_kd->SetColor(0.0f, 0.6f, 0.0f);
  g_kd->DrawRect(x, y, width, height);
  g_kd->SetColor(1.0f, 1.0f, 1.0f);
  g_kd->DrawRect(x + 1.0f, y, width - 1.0f, 1.0f);
  g_kd->DrawRect(x, y, 1.0f, height);
  g_kd->DrawRect(x + width - 1.0f, y, 1.0f, height);
  g_kd->DrawRect(x + 1.0f, y + height - 1.0f, width - 1.0f, 1.0f);
  g_kd->SetTextFlags(kTextCentred);
  g_kd->PrintText(&g_core.fonts[0], x + width * 0.5f, y + height * 0.5f, "Ad %dx%d '%s'", static_cast<int>(ad->width),
                  static_cast<int>(ad->height), ad->name ? ad->name : "");
  g_kd->SetTextFlags(0);
}

// One complete drawing for one eye. The screen transform covers the program's drawing, the
// placeholder and the letterbox; the console overlay is drawn after the pop, outside that
// transform. The state is reset twice because OnDraw may leave any colour, blending or text layout
// behind.
void RenderPass(RendImp* renderer, ProgramInterface* program, int32_t eye, float dt) {
  g_core.eye = eye;
  renderer->BeginFrame(eye);
  ResetDrawState();
  KDI_UpdateScreenOrientation();
  float screen[16];
  KDI_ScreenTransform(screen);
  g_kd->PushTransform(screen);
  if (program->OnDraw) program->OnDraw(dt);
  ResetDrawState();
  DrawAdPlaceholder();
  KDI_DrawLetterbox();
  g_kd->PopTransform();
  KDI_DrawConsoleOverlay(dt);
}

// Input and sound begin their frame before OnUpdate and end it after the drawing, so the program's
// update and drawing both fall inside it. The count is capped at the size of the inputimps array,
// and empty slots are skipped.
void RunProgramFrame(RendImp* renderer, ProgramInterface* program, int32_t elapsed_ms, float dt) {
  int32_t input_count = g_core.inputimp_count < KD_MAX_INPUT_IMPS ? g_core.inputimp_count : KD_MAX_INPUT_IMPS;
  for (int32_t i = 0; i < input_count; ++i)
    if (g_core.inputimps[i]) g_core.inputimps[i]->BeginFrame();
  if (g_core.soundimp) g_core.soundimp->BeginFrame();

  KDI_AdvanceOrientationChange(dt);
  if (elapsed_ms > 0 && program->OnUpdate) program->OnUpdate(dt);

  // In stereo OnUpdate has run once but OnDraw runs twice with the same dt, so anything a program
  // advances by time in OnDraw moves twice per frame.
  if (g_core.stereo) {
    RenderPass(renderer, program, KD_EYE_FIRST, dt);
    RenderPass(renderer, program, KD_EYE_SECOND, dt);
  } else {
    RenderPass(renderer, program, KD_EYE_MONO, dt);
  }

  if (g_core.soundimp) g_core.soundimp->EndFrame();
  KDI_ScreenshotSwitchFrame();
  renderer->EndFrame();
  for (int32_t i = 0; i < input_count; ++i)
    if (g_core.inputimps[i]) g_core.inputimps[i]->EndFrame();
}

}  // namespace

// Maps program coordinates to the buffer. The product is built left to right but acts on a point
// from right to left: the program's centre goes to the origin, then come rotation, scale and the
// move to the buffer's centre. With an 800x600 program, a 1600x1200 buffer, scale 2 and no turn,
// (0, 0) becomes (-400, -300), then (-800, -600), and ends at (0, 0); (800, 600) ends at (1600,
// 1200).
void KDI_ScreenTransform(float matrix16[16]) {
  const ProgramParameters& parameters = KDI_ActiveParameters();
  float program_width = static_cast<float>(parameters.width);
  float program_height = static_cast<float>(parameters.height);
  float buffer_width = static_cast<float>(g_screen.native_width);
  float buffer_height = static_cast<float>(g_screen.native_height);
  bool turned = KDI_ProgramTurnedOnBuffer();

  float step[16];
  Translation(buffer_width * 0.5f, buffer_height * 0.5f, matrix16);
  if (g_core.autoscale) {
    memcpy(step, g_identity_matrix, sizeof step);
    // The scale acts after the rotation, along the buffer's axes, so a turned program needs the
    // two factors exchanged.
    step[0] = turned ? g_core.autoscale_scale_y : g_core.autoscale_scale_x;
    step[5] = turned ? g_core.autoscale_scale_x : g_core.autoscale_scale_y;
    Multiply(matrix16, step, matrix16);
  }
  if (turned) {
    double radians = g_core.screen_rotation * kDegreesToRadians;
    float c = static_cast<float>(cos(radians)), s = static_cast<float>(sin(radians));
    memcpy(step, g_identity_matrix, sizeof step);
    // At 90 degrees c is 0 and s is 1, which takes (x, y) to (-y, x).
    step[0] = c;
    step[1] = -s;
    step[4] = s;
    step[5] = c;
    Multiply(matrix16, step, matrix16);
  }
  Translation(-program_width * 0.5f, -program_height * 0.5f, step);
  Multiply(matrix16, step, matrix16);
}

// Runs one frame under the main-loop mutex, which is given up once in the middle. Without a ready
// renderer or a program the drawing is skipped, but events, autoscale and popups are still
// handled.
void KDI_Frame(int32_t elapsed_ms) {
  if (!g_core.ready) return;
  KDI_LockEngineMutex(KD_MUTEX_MAIN_LOOP);
  KDI_DeliverQueuedEvents();

  elapsed_ms = ClampElapsed(elapsed_ms);
  float dt = static_cast<float>(elapsed_ms) * 0.001f;

  RendImp* renderer = g_rendimp;
  ProgramInterface* program = g_program;
  if (renderer && g_core.renderer_ready && program) RunProgramFrame(renderer, program, elapsed_ms, dt);

  // Threads waiting for the main loop get their turn between the drawing and the work below.
  KDI_UnlockEngineMutex(KD_MUTEX_MAIN_LOOP);
  // Another thread may have changed the engine in between, so the tests below read g_core afresh
  // instead of relying on what held before the unlock.
  KDI_LockEngineMutex(KD_MUTEX_MAIN_LOOP);

  // A pending reinit takes the place of the queue work in this frame; the queues wait for a later
  // one.
  if (g_core.reinit_requested) {
    KDI_ApplyPendingReinit();
  } else if (g_core.ready && g_core.renderer_ready) {
    KDI_DrainResourceQueues();
  }
  // Comes after the reinit, so that the scale is worked out from the state it leaves.
  KDI_ComputeAutoscale();
  KDI_ShowPendingPopups();
  // transform_top is the index of the top entry and below 0 when the stack is empty, so a value of
  // 1 means two transforms were left behind.
  if (g_core.transform_top >= 0)
    KDI_PrintPopupRepeating("unbalanced transform stack", KD_LOG_WARNING,
                            "Transform stack is not empty at frame end: there are %d more kd->PushTransform calls "
                            "than kd->PopTransform calls.",
                            static_cast<int>(g_core.transform_top + 1));
  KDI_UnlockEngineMutex(KD_MUTEX_MAIN_LOOP);
}
