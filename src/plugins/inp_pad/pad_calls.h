// The plug-in's extension calls. The host hands input plug-ins only the call's name, so the
// arguments come inside it ("SetRumble:0,0.500,1.000,0.250"); see kalde/gamepad.h.
#pragma once

namespace inp_pad {

struct PadCall {
  enum Kind { kNone, kMalformed, kSetRumble, kGetPadName };
  Kind kind = kNone;
  int pad = 0;
  float low = 0, high = 0;  // 0..1
  float seconds = 0;        // 0: until the next SetRumble; at most a day
};

// kNone for names that are not ours; kMalformed for ours with arguments that do not read.
PadCall ParsePadCall(const char* name);

}  // namespace inp_pad
