// The program's and the screen's orientation: worked out once before the window exists, and the
// screen rotation each frame, eased while an orientation change runs.
#include <math.h>

#include "core/engine.h"
#include "core/resolution.h"
#include "log/print.h"

namespace {

// Keeps three things in agreement: the size the program draws at, the size and orientation of the
// native buffer, and the angle between them. KDI_ResolveOrientation sets all of them once, reading
// the desktop size and the program's parameters and writing the settled size back to the program.
// After that, KDI_AdvanceOrientationChange moves a timer while the target orientation differs from
// the current one, and KDI_UpdateScreenOrientation turns that timer into an eased angle in
// g_core.screen_rotation. The state is shared through g_core and g_screen.
constexpr int32_t kModeLandscape = 12;
constexpr int32_t kModePortrait = 3;
constexpr double kHalfPi = 1.5707963267948966;

bool IsPortrait(int32_t orientation) {
  return orientation == KD_ORIENTATION_PORTRAIT || orientation == KD_ORIENTATION_PORTRAIT_UPSIDE_DOWN;
}

}  // namespace

const ProgramParameters& KDI_ActiveParameters() {
  ProgramInterface* program = g_program;
  return program ? program->parameters : g_core.requested;
}

// Both sides only ever need two values here, portrait or landscape left, because
// KDI_ResolveOrientation stores nothing else as the native orientation; that is why a plain
// comparison is enough. A 1280x720 program on a portrait buffer gives true. A square program
// counts as portrait.
bool KDI_ProgramTurnedOnBuffer() {
  const ProgramParameters& parameters = KDI_ActiveParameters();
  uint32_t program_orientation =
      parameters.height < parameters.width ? KD_ORIENTATION_LANDSCAPE_LEFT : KD_ORIENTATION_PORTRAIT;
  return program_orientation != g_screen.native_orientation;
}

const char* KDI_OrientationName(int32_t orientation) {
  if (IsPortrait(orientation)) return "PORTRAIT";
  if (orientation == KD_ORIENTATION_LANDSCAPE_LEFT || orientation == KD_ORIENTATION_LANDSCAPE_RIGHT) return "LANDSCAPE";
  return "UNKNOWN";
}

float KDI_OrientationRotation(int32_t orientation) {
  switch (orientation) {
    case KD_ORIENTATION_PORTRAIT_UPSIDE_DOWN: return 180.0f;
    case KD_ORIENTATION_LANDSCAPE_LEFT: return -90.0f;
    case KD_ORIENTATION_LANDSCAPE_RIGHT: return 90.0f;
    default: return 0.0f;
  }
}

void KDI_ResolveOrientation() {
  const ProgramParameters& reference = KDI_ActiveParameters();
  bool reference_landscape = reference.reference_width > reference.reference_height;
  g_core.orientation_mode = reference_landscape ? kModeLandscape : kModePortrait;
  g_core.current_orientation = reference_landscape ? KD_ORIENTATION_LANDSCAPE_RIGHT : KD_ORIENTATION_PORTRAIT;
  g_core.target_orientation = g_core.current_orientation;

  if (g_screen.native_fixed) {
    g_screen.native_orientation =
        g_screen.native_width <= g_screen.native_height ? KD_ORIENTATION_PORTRAIT : KD_ORIENTATION_LANDSCAPE_LEFT;
  } else {
    g_screen.native_orientation =
        g_screen.desktop_width <= g_screen.desktop_height ? KD_ORIENTATION_PORTRAIT : KD_ORIENTATION_LANDSCAPE_LEFT;
  }
  // One missing side replaces both, so width and height come from the same source.
  if (g_screen.native_width == 0 || g_screen.native_height == 0) {
    g_screen.native_width = g_core.display_width;
    g_screen.native_height = g_core.display_height;
  }

  ProgramInterface* program = g_program;
  if (program) {
    ProgramParameters& parameters = program->parameters;
    // Either side being 0 replaces both, as does an override set earlier: 0x720 on a 1280x720
    // display becomes 1280x720.
    if (parameters.width == 0 || parameters.height == 0 || g_core.parameter_override) {
      KD_Print("Important parameter is 0: width=%d height=%d override=%d. Forcing override.",
               static_cast<int>(parameters.width), static_cast<int>(parameters.height), g_core.parameter_override ? 1 : 0);
      parameters.width = g_core.display_width;
      parameters.height = g_core.display_height;
      KD_Print("Parameters after override: width=%d height=%d override=%d.", static_cast<int>(parameters.width),
               static_cast<int>(parameters.height), g_core.parameter_override ? 1 : 0);
    }
    if (g_screen.native_fixed) {
      // A device with a fixed buffer: the program gets the whole buffer, turned to its own way.
      if (IsPortrait(static_cast<int32_t>(g_screen.native_orientation)) && reference_landscape) {
        g_core.orientation_mode = kModeLandscape;
        parameters.width = g_screen.native_height;
        parameters.height = g_screen.native_width;
      } else {
        g_core.orientation_mode = kModePortrait;
        parameters.width = g_screen.native_width;
        parameters.height = g_screen.native_height;
      }
      g_core.parameter_override = 1;
      g_core.display_width = parameters.width;
      g_core.display_height = parameters.height;
    } else if (!g_core.force_resolution) {
      g_screen.native_width = g_core.display_width = parameters.width;
      g_screen.native_height = g_core.display_height = parameters.height;
      g_screen.native_orientation =
          parameters.height < parameters.width ? KD_ORIENTATION_LANDSCAPE_LEFT : KD_ORIENTATION_PORTRAIT;
    }
  }

  KD_Print("Program orientation: %s.", KDI_OrientationName(g_core.current_orientation));
  KD_Print("Native device screen buffer orientation: %s.",
           KDI_OrientationName(static_cast<int32_t>(g_screen.native_orientation)));
}

// The timer runs only during a change and goes back to zero when it ends, so the next change
// starts from the beginning. Time beyond the duration is dropped.
void KDI_AdvanceOrientationChange(float dt) {
  if (g_core.target_orientation == g_core.current_orientation) return;
  g_core.orientation_timer += dt;
  if (g_core.orientation_timer >= g_core.orientation_duration) {
    g_core.orientation_timer = 0.0f;
    g_core.current_orientation = g_core.target_orientation;
  }
}

void KDI_UpdateScreenOrientation() {
  const ProgramParameters& parameters = KDI_ActiveParameters();
  g_core.orientation_mode = parameters.width > parameters.height ? kModeLandscape : kModePortrait;
  float from = KDI_OrientationRotation(g_core.current_orientation);
  if (g_core.target_orientation == g_core.current_orientation) {
    g_core.screen_rotation = from;
    return;
  }
  float to = KDI_OrientationRotation(g_core.target_orientation);
  // A change without a positive duration (written by a plug-in) is already complete.
  double t = g_core.orientation_duration > 0.0f ? g_core.orientation_timer / g_core.orientation_duration : 1.0;
  // Maps 0 to 0 and 1 to 1 with a soft start and end. Halfway, t = 0.5 gives sin = 0.707 and eased
  // = 0.556, so a turn from portrait (0) to landscape right (90) stands at about 50 degrees.
  double eased = 1.0 - cos(sin(t * kHalfPi) * kHalfPi);
  g_core.screen_rotation = static_cast<float>(from * (1.0 - eased) + to * eased);
}
