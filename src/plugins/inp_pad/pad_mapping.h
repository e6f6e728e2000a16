// What one controller reading means in the input state table: the buttons as held flags, the
// sticks rescaled past their radial dead zones, the triggers past their threshold. No Windows
// types, so the unit tests link it directly.
#pragma once

#include <stdint.h>

#include "kalde/gamepad.h"

namespace inp_pad {

// One reading as XInput reports it (XINPUT_GAMEPAD's fields).
struct RawPad {
  uint16_t buttons = 0;
  uint8_t left_trigger = 0;
  uint8_t right_trigger = 0;
  int16_t left_x = 0;
  int16_t left_y = 0;
  int16_t right_x = 0;
  int16_t right_y = 0;
};

// XInput's recommended dead zones and trigger threshold.
constexpr int kLeftStickDeadZone = 7849;
constexpr int kRightStickDeadZone = 8689;
constexpr int kTriggerThreshold = 30;

// The values a reading gives each item of a pad (offsets of kalde/gamepad.h): `held` for the
// buttons and triggers, `value` for every item. CONNECTED is the reader's business and stays 0.
struct PadValues {
  bool held[KD_PAD_ITEM_COUNT] = {};
  float value[KD_PAD_ITEM_COUNT] = {};
};

// A stick's position in -1..1 on each axis: 0 inside the dead zone, then rising from 0 with the
// distance past it to 1 at full tilt, in the stick's direction.
void StickValue(int x, int y, int dead_zone, float* out_x, float* out_y);

// A trigger in 0..1: 0 up to the threshold, then rising to 1 at 255.
float TriggerValue(int trigger);

PadValues MapPad(const RawPad& raw);

// value kept inside [low, high], as a float.
float Clamp(double value, double low, double high);

}  // namespace inp_pad
