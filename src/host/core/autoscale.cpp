// Autoscaling: a program drawn at its reference size is scaled and centred onto the real back
// buffer, with black bars where the aspect ratios differ.
#include <math.h>

#include "core/config.h"
#include "core/engine.h"
#include "core/resolution.h"
#include "log/print.h"

namespace {

// Identity values: no offset and factors of 1 both ways, so code that applies the scale or its
// inverse changes nothing while autoscaling is off.
void ResetAutoscale() {
  g_core.autoscale_offset_x = 0.0f;
  g_core.autoscale_offset_y = 0.0f;
  g_core.autoscale_scale_x = 1.0f;
  g_core.autoscale_scale_y = 1.0f;
  g_core.autoscale_inverse_scale_x = 1.0f;
  g_core.autoscale_inverse_scale_y = 1.0f;
}

void FillRect(float x, float y, float width, float height) { g_kd->DrawRect(x, y, width, height); }

}  // namespace

// Each way out that skips scaling clears g_core.autoscale and resets the factors, so no stale
// scale outlives the flag.
void KDI_SetupAutoscale() {
  ProgramInterface* program = g_program;
  if (!g_core.autoscale || !program) {
    g_core.autoscale = 0;
    ResetAutoscale();
    return;
  }
  ProgramParameters& parameters = program->parameters;
  int32_t reference_width = parameters.reference_width;
  int32_t reference_height = parameters.reference_height;
  KD_PrintEx(KD_LOG_SYSTEM, "Setting up autoscaling from %dx%d -> %dx%d.\n", static_cast<int>(reference_width),
             static_cast<int>(reference_height), static_cast<int>(parameters.width), static_cast<int>(parameters.height));
  // Without a reference size there is nothing to scale from; scaling from 0 would divide by zero.
  if (reference_width <= 0 || reference_height <= 0) {
    KD_PrintEx(KD_LOG_WARNING, "Autoscaling needs a reference resolution, got %dx%d: autoscaling stays off.\n",
               static_cast<int>(reference_width), static_cast<int>(reference_height));
    g_core.autoscale = 0;
    ResetAutoscale();
    return;
  }
  // parameters.width and height still hold the target size here. After a successful run they hold
  // the reference size, so a second call without a new target would end in this branch and switch
  // autoscaling off.
  if (reference_width == parameters.width && reference_height == parameters.height) {
    KD_PrintEx(KD_LOG_SYSTEM, "Target resolution matches source, no need for scaling.\n");
    g_core.autoscale = 0;
    ResetAutoscale();
    return;
  }
  // From here on the program sees its reference size as its own; the real size is taken from
  // g_screen by KDI_ComputeAutoscale.
  parameters.width = reference_width;
  parameters.height = reference_height;
  g_render_parameters.width = reference_width;
  g_render_parameters.height = reference_height;
  KDI_ComputeAutoscale();
  KD_PrintEx(KD_LOG_SYSTEM, "Offset x=%.2f y=%.2f\n", g_core.autoscale_offset_x, g_core.autoscale_offset_y);
  KD_PrintEx(KD_LOG_SYSTEM, "Scale x=%.2f y=%.2f\n", g_core.autoscale_scale_x, g_core.autoscale_scale_y);
}

void KDI_ComputeAutoscale() {
  if (!g_core.autoscale) return;
  float source_width = static_cast<float>(g_render_parameters.reference_width);
  float source_height = static_cast<float>(g_render_parameters.reference_height);
  if (source_width <= 0.0f || source_height <= 0.0f) return;

  float target_width = static_cast<float>(g_screen.native_width);
  float target_height = static_cast<float>(g_screen.native_height);
  // A turned buffer has its sides swapped relative to the native screen, so the target is swapped
  // before the ratios are taken.
  if (KDI_ProgramTurnedOnBuffer()) {
    float swap = target_width;
    target_width = target_height;
    target_height = swap;
  }

  float scale_x = target_width / source_width;
  float scale_y = target_height / source_height;
  // The smaller factor fits both sides. For 640x480 on 1920x1080 the factors are 3 and 2.25, so
  // both become 2.25; without the feature each axis stretches by its own factor and the offsets
  // come out as 0.
  if (KDI_IsFeatureOn("AUTOSCALE_RETAIN_ASPECT_RATIO")) scale_x = scale_y = fminf(scale_x, scale_y);
  g_core.autoscale_scale_x = scale_x;
  g_core.autoscale_scale_y = scale_y;
  // Half of the unused space, cut to whole pixels. In the same example (1920 - 640 * 2.25) * 0.5
  // gives 240 at the left and 0 at the top.
  g_core.autoscale_offset_x = truncf((target_width - source_width * scale_x) * 0.5f);
  g_core.autoscale_offset_y = truncf((target_height - source_height * scale_y) * 0.5f);
  g_core.autoscale_inverse_scale_x = 1.0f / scale_x;
  g_core.autoscale_inverse_scale_y = 1.0f / scale_y;
}

void KDI_DrawLetterbox() {
  bool turning = g_core.current_orientation != g_core.target_orientation;
  if (!turning && g_core.autoscale_offset_x <= 0.0f && g_core.autoscale_offset_y <= 0.0f) return;
  ProgramInterface* program = g_program;
  if (!program || !g_kd) return;
  float width = static_cast<float>(program->parameters.width);
  float height = static_cast<float>(program->parameters.height);
  g_kd->SetAlpha(1.0f);
  g_kd->SetColor(0.0f, 0.0f, 0.0f);
  g_kd->SetBlendMode(BLEND_ALPHA);
  // Bars just outside the program's area; the screen transform puts them into the margins.
  if (g_core.autoscale_offset_y > 0.0f) {
    // Bars are in program units and a whole program area in size, far more than a usual margin
    // needs: 240 pixels at scale 2.25 are about 107 units of a 640 wide bar.
    FillRect(0.0f, height, width, height);
    FillRect(0.0f, -height, width, height);
  }
  if (g_core.autoscale_offset_x > 0.0f) {
    FillRect(width, 0.0f, width, height);
    FillRect(-width, 0.0f, width, height);
  }
  // Back to white, so that the black of the bars does not carry over into later drawing.
  g_kd->SetColor(1.0f, 1.0f, 1.0f);
}
