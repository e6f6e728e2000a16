// Where the readings come from: the system's XInput library in the shipped plug-in.
#pragma once

#include <stdint.h>

#include "inp_pad/pad_mapping.h"

namespace inp_pad {

// Results of GetState besides success (0): an empty slot. Any other value is an error of the library.
constexpr uint32_t kPadNotConnected = 1167;

class PadSource {
 public:
  virtual ~PadSource() {}
  // File name of the library in use, for the log.
  virtual const char* Name() const = 0;
  // 0 and the reading, kPadNotConnected, or another error code.
  virtual uint32_t GetState(int pad, RawPad* out) = 0;
  // Motor speeds 0..65535; false when the library cannot or refused.
  virtual bool SetRumble(int pad, uint16_t low, uint16_t high) = 0;
  // KD_PAD_KIND_... of a connected controller.
  virtual int Kind(int pad) = 0;
};

// The system's XInput library (xinput1_4.dll, then xinput1_3.dll, then xinput9_1_0.dll, the first
// that loads and has XInputGetState), or null when there is none.
PadSource* OpenXInput();

}  // namespace inp_pad
