// Raw mouse arithmetic: acceleration, pointer positions, button codes.
#include "platform/raw_mouse.h"

#include <cstdlib>
#include <cstring>

#include "core/engine.h"
#include "platform/events.h"
#include "platform/input_state.h"

namespace {

// RI_MOUSE_BUTTON_1_DOWN .. RI_MOUSE_BUTTON_5_UP: down of button n is bit 2n, up bit 2n + 1.
constexpr int kRawButtons = 5;
// Offsets of a pointer's own codes.
constexpr int32_t kMotionX = 0, kMotionY = 1, kPositionX = 4, kPositionY = 5, kFirstButton = 10, kMoved = 18;

float Clamp(float value, float low, float high) { return value < low ? low : (value > high ? high : value); }

// Calls OnEvent before returning, so the program's handler runs inside the handling of the report.
// Positions lose their fraction: 10.9 is sent as 10.
void SendToProgram(int32_t type, int32_t pointer, const float* position, int32_t code, int32_t prev_x, int32_t prev_y) {
  ProgramInterface* program = g_program;
  if (!program || !program->OnEvent) return;
  ProgramEvent event = KDI_MakeEvent(type);
  event.input.index = pointer;
  event.input.x = static_cast<int32_t>(position[0]);
  event.input.y = static_cast<int32_t>(position[1]);
  event.input.code = static_cast<uint16_t>(code);
  event.input.prev_x = prev_x;
  event.input.prev_y = prev_y;
  program->OnEvent(event);
}

void StoreInteger(int32_t code, int32_t value) {
  KD_SetKey(code, value);
  KD_SetAxis(code, static_cast<float>(value));
}

}  // namespace

// The factor is exactly 1 at 6 counts and bends away with the square of the distance from 6. At
// speed 10, 2 counts give 0.92 * 2 = 1.84 pixels and 16 counts give 1.5 * 16 = 24. The sign comes
// from delta alone.
float KDI_RawMouseStep(int32_t delta, int32_t mouse_speed) {
  int32_t magnitude = abs(delta);
  float factor = magnitude >= 6 ? 1.0f + static_cast<float>((magnitude - 6) * (magnitude - 6)) * 0.005f
                                : 1.0f - static_cast<float>((6 - magnitude) * (6 - magnitude)) * 0.005f;
  return factor * static_cast<float>(delta) * static_cast<float>(mouse_speed) * 0.1f;
}

void KDI_ApplyRawMouseSample(int32_t pointer, const RawMouseSample& sample, int32_t mouse_speed) {
  float* position = KDI_PointerPosition(pointer);
  // Pointer 0 is turned away as well, since it stands for the window's own mouse.
  if (!position || pointer < 1) return;

  if (sample.dx != 0 || sample.dy != 0) {
    ProgramInterface* program = g_program;
    // Without a program both limits are 0, so any motion puts the pointer at 0,0.
    float width = program ? static_cast<float>(program->parameters.width) : 0.0f;
    float height = program ? static_cast<float>(program->parameters.height) : 0.0f;
    int32_t prev_x = static_cast<int32_t>(position[0]);
    int32_t prev_y = static_cast<int32_t>(position[1]);
    // The stored position keeps its fraction, so slow motion adds up: at speed 10, four reports of
    // 1 count move 4 * 0.875 = 3.5 pixels. Both limits are inclusive, so x can equal width.
    position[0] = Clamp(position[0] + KDI_RawMouseStep(sample.dx, mouse_speed), 0.0f, width);
    position[1] = Clamp(position[1] + KDI_RawMouseStep(sample.dy, mouse_speed), 0.0f, height);
    // The motion codes hold the mouse's own counts, not the scaled pixels.
    StoreInteger(KDI_PointerCode(pointer, kMotionX), sample.dx);
    StoreInteger(KDI_PointerCode(pointer, kMotionY), sample.dy);
    StoreInteger(KDI_PointerCode(pointer, kPositionX), static_cast<int32_t>(position[0]));
    StoreInteger(KDI_PointerCode(pointer, kPositionY), static_cast<int32_t>(position[1]));
    KD_SetKey(KDI_PointerCode(pointer, kMoved), KD_KEY_STATE_DOWN);
    SendToProgram(KD_EVENT_POINTER_MOVED, pointer, position, 0, prev_x, prev_y);
  }

  if (sample.button_flags == 0) return;
  // Taken after the motion, so button events carry the new position, also as their previous one.
  int32_t x = static_cast<int32_t>(position[0]), y = static_cast<int32_t>(position[1]);
  // All presses of a report come before its releases.
  for (int pass = 0; pass < 2; ++pass) {
    bool down = pass == 0;
    for (int button = 0; button < kRawButtons; ++button) {
      // For button 1 the press is bit 2 (0x4) and the release bit 3 (0x8). Flags above bit 9, such
      // as the wheel's, match no button.
      uint32_t flag = 1u << (2 * button + (down ? 0 : 1));
      if (!(sample.button_flags & flag)) continue;
      // The state is set before the event, so the handler already sees it. It goes under the
      // pointer's own code, while the event carries the common mouse button code and tells mice
      // apart by index.
      KD_SetKey(KDI_PointerCode(pointer, kFirstButton + button), down ? KD_KEY_STATE_DOWN : 0);
      SendToProgram(down ? KD_EVENT_BUTTON_DOWN : KD_EVENT_BUTTON_UP, pointer, position,
                    KD_CODE_MOUSE_BUTTON_LEFT + button, x, y);
    }
  }
}
