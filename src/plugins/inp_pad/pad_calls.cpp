#include "inp_pad/pad_calls.h"

#include <string.h>

#include "inp_pad/pad_mapping.h"
#include "kalde/gamepad.h"

namespace inp_pad {

namespace {

constexpr double kLongestRumble = 86400.0;

// A decimal number "[-]digits[.digits]" at *text, which then points past it. Read by hand: the
// C library's reading follows a locale the game may have changed.
bool ReadNumber(const char** text, double* out) {
  const char* at = *text;
  bool negative = *at == '-';
  if (negative) ++at;
  // Digits are gathered as a whole number and divided once, so "0.500" reads as exactly 0.5.
  double whole = 0, scale = 1;
  int digits = 0;
  for (; *at >= '0' && *at <= '9'; ++at, ++digits)
    if (whole < 1e12) whole = whole * 10 + (*at - '0');
  if (*at == '.') {
    for (++at; *at >= '0' && *at <= '9'; ++at, ++digits) {
      if (scale < 1e9) {
        whole = whole * 10 + (*at - '0');
        scale *= 10;
      }
    }
  }
  if (digits == 0) return false;
  *out = (negative ? -whole : whole) / scale;
  *text = at;
  return true;
}

// Reads `count` comma-separated numbers that make up the whole text.
bool ReadList(const char* text, double* values, int count) {
  for (int i = 0; i < count; ++i) {
    if (i > 0 && *text++ != ',') return false;
    if (!ReadNumber(&text, &values[i])) return false;
  }
  return *text == '\0';
}

bool ReadPad(double value, int* pad) {
  if (value < 0 || value >= KD_PAD_COUNT || value != static_cast<int>(value)) return false;
  *pad = static_cast<int>(value);
  return true;
}

// The arguments after "NAME:" when `name` is NAME or starts with "NAME:"; null when it is another name.
const char* Arguments(const char* name, const char* call) {
  size_t length = strlen(call);
  if (strncmp(name, call, length) != 0) return nullptr;
  if (name[length] == '\0') return name + length;
  return name[length] == ':' ? name + length + 1 : nullptr;
}

}  // namespace

PadCall ParsePadCall(const char* name) {
  PadCall call;
  if (!name) return call;
  double values[4];
  if (const char* arguments = Arguments(name, "SetRumble")) {
    call.kind = PadCall::kMalformed;
    if (!ReadList(arguments, values, 4) || !ReadPad(values[0], &call.pad)) return call;
    call.kind = PadCall::kSetRumble;
    call.low = Clamp(values[1], 0, 1);
    call.high = Clamp(values[2], 0, 1);
    call.seconds = Clamp(values[3], 0, kLongestRumble);
  } else if (const char* arguments = Arguments(name, "GetPadName")) {
    call.kind = PadCall::kMalformed;
    if (ReadList(arguments, values, 1) && ReadPad(values[0], &call.pad)) call.kind = PadCall::kGetPadName;
  }
  return call;
}

}  // namespace inp_pad
