/*
 * Gamepads through the standard input plug-in inp_pad.dll: name it in the variant's
 * input_implementations (prog.xml) and put the DLL beside kalde_host.exe. It reads up to four XInput
 * controllers (any Xbox-style pad) at the start of every frame and writes them into the input state
 * table, where GetKey and GetAxis (kd 48, 50) read them like keys and the mouse.
 *
 * Codes. Pad p (0 to 3; the log counts from 1, "Gamepad 1", like the ring on the controller) owns
 * the 32 codes from KD_PAD_CODE(p, 0) = 1024 + 32p; the item offsets are below. Every code lies
 * below 1280, so GetKey's "pressed since the last read" bit works for them as for keys.
 *
 *   offset  name                 GetKey                               GetAxis
 *   0-13    A ... DPAD_RIGHT      3 went down, 2 held, 0 up           1 held, 0 up
 *   14, 15  LEFT/RIGHT_TRIGGER    as a button, past the threshold      0..1, 0 up to the threshold
 *   16, 17  LEFT_X, LEFT_Y        0                                    -1..1 past the dead zone, y up
 *   18, 19  RIGHT_X, RIGHT_Y      0                                    as the left stick
 *   20      CONNECTED             3 connected (since the last read),   1 connected, 0 not
 *                                 2 connected, 0 not
 *   21-31   reserved              0                                    0
 *
 * Sticks: the radial dead zones are XInput's (7849 of 32767 for the left stick, 8689 for the
 * right); past them the value starts again from 0 and reaches 1 at full tilt, so a slight push gives
 * a slight motion in every direction. y is positive upwards: negate it to move down the screen.
 * Triggers: values up to 30 of 255 read 0; past that the value is rescaled to 0..1 and the trigger
 * also counts as a held button.
 *
 * While the game window is inactive, buttons, triggers and sticks read 0 and rumble stops, as keys
 * are released when the window loses the focus; CONNECTED keeps telling whether the pad is there.
 * A held button counts as newly pressed when the window becomes active again.
 *
 * Events. Connecting and disconnecting reach OnEvent as KD_EVENT_NAMED with ptr.args[0] the name
 * KD_PAD_EVENT_CONNECTED or KD_PAD_EVENT_DISCONNECTED and ptr.args[1] the pad number
 * (KdPadEventPad reads it), and are logged once: "Gamepad 1 connected". An empty slot is looked at
 * about once a second (asking the system about an empty slot is slow), so a new pad shows up within
 * a second; a connected pad is read every frame.
 *
 * Extension calls (kd 22). The host hands input plug-ins only the call's name and gives the program
 * their integer answer as decimal text, so the arguments travel inside the name and the answers are
 * numbers; the helpers below build the names and read the answers:
 *   "SetRumble:PAD,LOW,HIGH,SECONDS"  runs the low-frequency (left, heavy) and high-frequency (right,
 *       light) motors at LOW and HIGH (0..1, clamped) for SECONDS; SECONDS 0 or less keeps them
 *       running until the next SetRumble; 0,0 stops them. Answers "1", or "-1" when the pad is not
 *       connected, cannot rumble, or the text is malformed.
 *   "GetPadName:PAD"  answers the kind of the connected controller (KD_PAD_KIND_...) as a number, or
 *       "-1" when the pad is not connected; KdPadName turns it into a name.
 */
#ifndef KALDE_GAMEPAD_H
#define KALDE_GAMEPAD_H

#include "kd_table.h"
#include "program.h"

#define KD_PAD_COUNT 4
#define KD_PAD_FIRST_CODE 1024
#define KD_PAD_CODES_PER_PAD 32
/* The input code of an item of pad `pad` (0 to 3). */
#define KD_PAD_CODE(pad, item) (KD_PAD_FIRST_CODE + KD_PAD_CODES_PER_PAD * (pad) + (item))

/* Item offsets within a pad's codes. */
enum {
  KD_PAD_A = 0,
  KD_PAD_B = 1,
  KD_PAD_X = 2,
  KD_PAD_Y = 3,
  KD_PAD_LEFT_SHOULDER = 4,
  KD_PAD_RIGHT_SHOULDER = 5,
  KD_PAD_LEFT_THUMB = 6,  /* the left stick pressed in */
  KD_PAD_RIGHT_THUMB = 7,
  KD_PAD_BACK = 8,
  KD_PAD_START = 9,
  KD_PAD_DPAD_UP = 10,
  KD_PAD_DPAD_DOWN = 11,
  KD_PAD_DPAD_LEFT = 12,
  KD_PAD_DPAD_RIGHT = 13,
  KD_PAD_LEFT_TRIGGER = 14,
  KD_PAD_RIGHT_TRIGGER = 15,
  KD_PAD_LEFT_X = 16,
  KD_PAD_LEFT_Y = 17,
  KD_PAD_RIGHT_X = 18,
  KD_PAD_RIGHT_Y = 19,
  KD_PAD_CONNECTED = 20,
  KD_PAD_ITEM_COUNT = 21 /* offsets from here to 31 are reserved */
};
#define KD_PAD_BUTTON_COUNT 14 /* offsets 0 to 13 */

/* The items' names, upper snake case like the engine's other input names ("GAMEPAD_A"). */
static inline const char* KdPadItemName(int item) {
  static const char* const names[KD_PAD_ITEM_COUNT] = {
      "GAMEPAD_A", "GAMEPAD_B", "GAMEPAD_X", "GAMEPAD_Y", "GAMEPAD_LEFT_SHOULDER", "GAMEPAD_RIGHT_SHOULDER",
      "GAMEPAD_LEFT_THUMB", "GAMEPAD_RIGHT_THUMB", "GAMEPAD_BACK", "GAMEPAD_START", "GAMEPAD_DPAD_UP",
      "GAMEPAD_DPAD_DOWN", "GAMEPAD_DPAD_LEFT", "GAMEPAD_DPAD_RIGHT", "GAMEPAD_LEFT_TRIGGER",
      "GAMEPAD_RIGHT_TRIGGER", "GAMEPAD_LEFT_X", "GAMEPAD_LEFT_Y", "GAMEPAD_RIGHT_X", "GAMEPAD_RIGHT_Y",
      "GAMEPAD_CONNECTED"};
  return item >= 0 && item < KD_PAD_ITEM_COUNT ? names[item] : NULL;
}

/* Names of the KD_EVENT_NAMED events; ptr.args[1] holds the pad number. */
#define KD_PAD_EVENT_CONNECTED "GAMEPAD_CONNECTED"
#define KD_PAD_EVENT_DISCONNECTED "GAMEPAD_DISCONNECTED"

/* The helpers below do without the C library, so that the header compiles wherever the others do. */
static inline int KdPadSameText(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

/* The pad number of a connection event, or -1 for any other event; *connected (may be null) is set
 * to 1 for KD_PAD_EVENT_CONNECTED and 0 for KD_PAD_EVENT_DISCONNECTED. */
static inline int KdPadEventPad(const ProgramEvent* event, int* connected) {
  const char* name;
  int is_connect;
  if (!event || event->type != KD_EVENT_NAMED || !event->ptr.args[0]) return -1;
  name = (const char*)event->ptr.args[0];
  if (KdPadSameText(name, KD_PAD_EVENT_CONNECTED)) is_connect = 1;
  else if (KdPadSameText(name, KD_PAD_EVENT_DISCONNECTED)) is_connect = 0;
  else return -1;
  if (connected) *connected = is_connect;
  return (int)(intptr_t)event->ptr.args[1];
}

/* Kinds of controller that "GetPadName" answers. */
enum {
  KD_PAD_KIND_GAMEPAD = 1,
  KD_PAD_KIND_WHEEL = 2,
  KD_PAD_KIND_ARCADE_STICK = 3,
  KD_PAD_KIND_FLIGHT_STICK = 4,
  KD_PAD_KIND_DANCE_PAD = 5,
  KD_PAD_KIND_GUITAR = 6,
  KD_PAD_KIND_DRUM_KIT = 7,
  KD_PAD_KIND_ARCADE_PAD = 8,
  KD_PAD_KIND_OTHER = 9 /* a controller of a kind not listed here */
};

static inline const char* KdPadKindName(int kind) {
  static const char* const names[] = {"Gamepad",  "Wheel",    "Arcade stick", "Flight stick", "Dance pad",
                                      "Guitar",   "Drum kit", "Arcade pad",   "Controller"};
  return kind >= KD_PAD_KIND_GAMEPAD && kind <= KD_PAD_KIND_OTHER ? names[kind - 1] : NULL;
}

/* The answer of an input plug-in's extension call as a number; `fallback` when nobody answered. */
static inline int KdPadAnswer(const char* answer, int fallback) {
  int value = 0, negative;
  if (!answer) return fallback;
  negative = *answer == '-';
  if (negative) ++answer;
  while (*answer >= '0' && *answer <= '9' && value < 100000000) value = value * 10 + (*answer++ - '0');
  return negative ? -value : value;
}

/* Appends a text to a call name being built in name[0..size), always leaving it terminated. */
static inline size_t KdPadAppend(char* name, size_t size, size_t length, const char* text) {
  while (*text && length + 1 < size) name[length++] = *text++;
  name[length] = '\0';
  return length;
}

/* Appends a number with a point and three decimals ("0.250"), whatever decimal separator the C
 * library's locale would use; values beyond a million are cut to a million. */
static inline size_t KdPadAppendNumber(char* name, size_t size, size_t length, float value, int decimals) {
  double v = value == value ? (double)value : 0.0;
  long scaled, scale = decimals ? 1000 : 1, digit;
  char digits[24];
  int count = 0;
  if (v < 0) {
    length = KdPadAppend(name, size, length, "-");
    v = -v;
  }
  if (v > 1e6) v = 1e6;
  scaled = (long)(v * (double)scale + 0.5);
  do {
    if (decimals && count == 3) digits[count++] = '.';
    digit = scaled % 10;
    digits[count++] = (char)('0' + digit);
    scaled /= 10;
  } while (scaled > 0 || (decimals && count < 5));
  while (count > 0) {
    char one[2];
    one[0] = digits[--count];
    one[1] = '\0';
    length = KdPadAppend(name, size, length, one);
  }
  return length;
}

/* Runs pad `pad`'s motors (0..1 each) for `seconds` (0 or less: until the next call). 1 when the pad
 * rumbles, -1 when it cannot, 0 when no plug-in answered (inp_pad is not loaded). */
static inline int KdPadSetRumble(KdTable* kd, int pad, float low, float high, float seconds) {
  char name[96];
  size_t length = KdPadAppend(name, sizeof name, 0, "SetRumble:");
  length = KdPadAppendNumber(name, sizeof name, length, (float)pad, 0);
  length = KdPadAppend(name, sizeof name, length, ",");
  length = KdPadAppendNumber(name, sizeof name, length, low, 1);
  length = KdPadAppend(name, sizeof name, length, ",");
  length = KdPadAppendNumber(name, sizeof name, length, high, 1);
  length = KdPadAppend(name, sizeof name, length, ",");
  KdPadAppendNumber(name, sizeof name, length, seconds, 1);
  return KdPadAnswer(kd->ExtensionCall(name, NULL), 0);
}

/* The kind of controller connected as pad `pad` (KD_PAD_KIND_...), -1 when none is, 0 when no
 * plug-in answered. */
static inline int KdPadKind(KdTable* kd, int pad) {
  char name[32];
  size_t length = KdPadAppend(name, sizeof name, 0, "GetPadName:");
  KdPadAppendNumber(name, sizeof name, length, (float)pad, 0);
  return KdPadAnswer(kd->ExtensionCall(name, NULL), 0);
}

/* The name of the controller connected as pad `pad` ("Gamepad", "Wheel", ...), or NULL. */
static inline const char* KdPadName(KdTable* kd, int pad) { return KdPadKindName(KdPadKind(kd, pad)); }

#endif
