// Raw mouse input from several mice: each registered mouse is a pointer (1 to 10) with its own
// position, buttons and events. The arithmetic is kept apart from the system calls so that it can
// be driven with made-up input.
#pragma once

#include <stdint.h>

constexpr int32_t kKdMaxRawMice = 10;

// One raw mouse report: relative motion and the RI_MOUSE_BUTTON_* transition flags.
struct RawMouseSample {
  int32_t dx;
  int32_t dy;
  uint32_t button_flags;
};

// Pixels a motion of delta counts moves at the system mouse speed (1 to 20): small motions are
// slowed, large ones sped up, around 6 counts per report.
float KDI_RawMouseStep(int32_t delta, int32_t mouse_speed);

// Applies one report of the mouse behind pointer (1 to 10): moves the pointer within the
// program's size, stores its motion, position and buttons in the input state table and sends
// events 2, 6 and 5 straight to the program's OnEvent.
void KDI_ApplyRawMouseSample(int32_t pointer, const RawMouseSample& sample, int32_t mouse_speed);
