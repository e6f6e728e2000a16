#include "inp_pad/pad_mapping.h"

#include <math.h>

namespace inp_pad {

namespace {

// XInput's button bits, by item offset.
constexpr uint16_t kButtonBits[KD_PAD_BUTTON_COUNT] = {
    0x1000, 0x2000, 0x4000, 0x8000,  // A, B, X, Y
    0x0100, 0x0200,                  // shoulders
    0x0040, 0x0080,                  // sticks pressed in
    0x0020, 0x0010,                  // back, start
    0x0001, 0x0002, 0x0004, 0x0008,  // up, down, left, right
};

constexpr double kFullTilt = 32767.0;

}  // namespace

float Clamp(double value, double low, double high) {
  return static_cast<float>(value < low ? low : value > high ? high : value);
}

void StickValue(int x, int y, int dead_zone, float* out_x, float* out_y) {
  double dx = x, dy = y;
  double distance = sqrt(dx * dx + dy * dy);
  if (distance <= dead_zone || dead_zone >= kFullTilt) {
    *out_x = *out_y = 0.0f;
    return;
  }
  // -32768 reaches a little past full tilt: it counts as full tilt.
  double past = ((distance < kFullTilt ? distance : kFullTilt) - dead_zone) / (kFullTilt - dead_zone);
  *out_x = Clamp(dx / distance * past, -1.0, 1.0);
  *out_y = Clamp(dy / distance * past, -1.0, 1.0);
}

float TriggerValue(int trigger) {
  if (trigger <= kTriggerThreshold) return 0.0f;
  return Clamp((trigger - kTriggerThreshold) / (255.0 - kTriggerThreshold), 0.0, 1.0);
}

PadValues MapPad(const RawPad& raw) {
  PadValues values;
  for (int item = 0; item < KD_PAD_BUTTON_COUNT; ++item) {
    values.held[item] = (raw.buttons & kButtonBits[item]) != 0;
    values.value[item] = values.held[item] ? 1.0f : 0.0f;
  }
  values.held[KD_PAD_LEFT_TRIGGER] = raw.left_trigger > kTriggerThreshold;
  values.held[KD_PAD_RIGHT_TRIGGER] = raw.right_trigger > kTriggerThreshold;
  values.value[KD_PAD_LEFT_TRIGGER] = TriggerValue(raw.left_trigger);
  values.value[KD_PAD_RIGHT_TRIGGER] = TriggerValue(raw.right_trigger);
  StickValue(raw.left_x, raw.left_y, kLeftStickDeadZone, &values.value[KD_PAD_LEFT_X], &values.value[KD_PAD_LEFT_Y]);
  StickValue(raw.right_x, raw.right_y, kRightStickDeadZone, &values.value[KD_PAD_RIGHT_X],
             &values.value[KD_PAD_RIGHT_Y]);
  return values;
}

}  // namespace inp_pad
