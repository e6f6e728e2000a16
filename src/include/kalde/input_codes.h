/*
 * Named input codes for GetKey, SetKey, GetAxis and SetAxis (kd entries 48 to 51), for the button
 * codes of pointer events, and for the key names of console_toggle_key in prog.xml.
 *
 *   if (kd->GetKey(KEY_SPACE)) Jump();               // bit 0: pressed since the last read, bit 1: held
 *   if (kd->GetKey(MOUSE_BUTTON_LEFT)) Fire();
 *   float x = kd->GetAxis(MOUSE_X);                  // window pixels (after autoscaling)
 *
 * Codes below 256 are Windows virtual-key codes; they are named KEY_ and the name prog.xml gives
 * the key (KEY_RETURN, KEY_PAGEUP) or the key's own name where prog.xml has none (KEY_F1,
 * KEY_NUMPAD0). The engine's own codes carry the names prog.xml knows them by (MOUSE_X,
 * MOUSE_BUTTON_LEFT, ACCELEROMETER_X, VOLUME_UP, MENU).
 *
 * Safe with or without <windows.h>, in C and C++: every name here is an enumeration constant that
 * windows.h does not define. (The execute key, 43, has no name: windows.h takes KEY_EXECUTE for a
 * registry right.)
 */
#ifndef KALDE_INPUT_CODES_H
#define KALDE_INPUT_CODES_H

/* The gamepad codes (KD_PAD_CODE, KD_PAD_A, ...) of the standard gamepad plug-in. */
#include "gamepad.h"

/* What GetKey returns for a key or button: 3 when it went down (both bits), 2 while held after a
 * read, 0 when up. Reading a code below KD_KEY_CLEARED_ON_READ_LIMIT clears the pressed bit. */
enum {
  KD_KEY_PRESSED_BIT = 1,
  KD_KEY_HELD_BIT = 2,
  KD_KEY_CLEARED_ON_READ_LIMIT = 1280
};
/* Codes run from 0 to KD_INPUT_CODE_COUNT - 1 (engine_core.h). */

/* Windows virtual-key codes. */
enum {
  KEY_BACK = 8, KEY_BACKSPACE = 8, KEY_TAB = 9, KEY_CLEAR = 12, KEY_RETURN = 13,
  KEY_SHIFT = 16, KEY_CONTROL = 17, KEY_ALT = 18, KEY_PAUSE = 19, KEY_CAPSLOCK = 20,
  KEY_ESCAPE = 27, KEY_SPACE = 32, KEY_PAGEUP = 33, KEY_PAGEDOWN = 34, KEY_END = 35, KEY_HOME = 36,
  KEY_LEFT = 37, KEY_UP = 38, KEY_RIGHT = 39, KEY_DOWN = 40,
  KEY_SELECT = 41, KEY_PRINT = 42, KEY_PRINTSCREEN = 44, KEY_INSERT = 45, KEY_DELETE = 46, KEY_HELP = 47,

  KEY_0 = 48, KEY_1, KEY_2, KEY_3, KEY_4, KEY_5, KEY_6, KEY_7, KEY_8, KEY_9,
  KEY_A = 65, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I, KEY_J, KEY_K, KEY_L, KEY_M,
  KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R, KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z,

  KEY_LWIN = 91, KEY_RWIN = 92, KEY_APPS = 93,
  KEY_NUMPAD0 = 96, KEY_NUMPAD1, KEY_NUMPAD2, KEY_NUMPAD3, KEY_NUMPAD4,
  KEY_NUMPAD5, KEY_NUMPAD6, KEY_NUMPAD7, KEY_NUMPAD8, KEY_NUMPAD9,
  KEY_MULTIPLY = 106, KEY_ADD = 107, KEY_SEPARATOR = 108, KEY_SUBTRACT = 109, KEY_DECIMAL = 110,
  KEY_DIVIDE = 111,
  KEY_F1 = 112, KEY_F2, KEY_F3, KEY_F4, KEY_F5, KEY_F6, KEY_F7, KEY_F8, KEY_F9, KEY_F10, KEY_F11,
  KEY_F12, KEY_F13, KEY_F14, KEY_F15, KEY_F16, KEY_F17, KEY_F18, KEY_F19, KEY_F20, KEY_F21,
  KEY_F22, KEY_F23, KEY_F24,
  KEY_NUMLOCK = 144, KEY_SCROLLLOCK = 145,
  KEY_LSHIFT = 160, KEY_RSHIFT = 161, KEY_LCONTROL = 162, KEY_RCONTROL = 163, KEY_LALT = 164,
  KEY_RALT = 165,

  /* Punctuation keys, named by what they carry on a US keyboard (other layouts move them). */
  KEY_SEMICOLON = 186, KEY_EQUALS = 187, KEY_COMMA = 188, KEY_MINUS = 189, KEY_PERIOD = 190,
  KEY_SLASH = 191, KEY_GRAVE = 192, KEY_LBRACKET = 219, KEY_BACKSLASH = 220, KEY_RBRACKET = 221,
  KEY_APOSTROPHE = 222,
  /* The extra key beside the left shift of European keyboards (< > |). */
  KEY_OEM_102 = 226
};

/* The engine's own codes: pointer 0 (the window's mouse) and device keys. */
enum {
  MENU = 300,                 /* a device's menu key */
  MOUSE_X = 504,              /* position; integer in GetKey, float in GetAxis */
  MOUSE_Y = 505,
  MOUSE_Z = 506,
  MOUSE_WHEEL = 507,          /* the wheel turned so far (120 a notch), pointer 0 */
  MOUSE_BUTTON_0 = 510, MOUSE_BUTTON_LEFT = 510,
  MOUSE_BUTTON_1 = 511, MOUSE_BUTTON_RIGHT = 511,
  MOUSE_BUTTON_2 = 512, MOUSE_BUTTON_MIDDLE = 512,
  MOUSE_BUTTON_3 = 513, MOUSE_BUTTON_4 = 514, MOUSE_BUTTON_5 = 515, MOUSE_BUTTON_6 = 516,
  MOUSE_BUTTON_7 = 517,
  ACCELEROMETER_X = 1610, ACCELEROMETER_Y = 1611, ACCELEROMETER_Z = 1612,
  VOLUME_UP = 1632, VOLUME_DOWN = 1633
};

/* Several pointers (the MULTIMOUSE feature): pointer p (1 to 10, one per raw-input mouse) has the
 * codes of pointer 0 moved by 20 p, e.g. KD_POINTER_CODE(2, MOUSE_BUTTON_LEFT). Raw-input mice also
 * write their last motion at KD_POINTER_CODE(p, KD_POINTER_MOTION_X) and _Y. */
#define KD_POINTER_CODE(pointer, code) ((code) + 20 * (pointer))
enum { KD_POINTER_MOTION_X = 500, KD_POINTER_MOTION_Y = 501, KD_POINTER_COUNT_MAX = 11 };

#endif
