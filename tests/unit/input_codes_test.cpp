// The named codes of kalde/input_codes.h against the codes the host reads and writes: the key
// names of prog.xml, the Windows virtual keys and the pointer codes of the input state table.
#include <gtest/gtest.h>
#include <windows.h>

#include "core/config_values.h"
#include "kalde/input_codes.h"
#include "platform/input_state.h"

namespace {

// Every console key name of prog.xml gives the code of the constant of that name.
TEST(InputCodes, HeaderMatchesTheHostsCodes) {
  const struct {
    const char* name;
    int code;
  } named[] = {
      {"BACK", KEY_BACK},         {"BACKSPACE", KEY_BACKSPACE}, {"TAB", KEY_TAB},
      {"CLEAR", KEY_CLEAR},       {"RETURN", KEY_RETURN},       {"SHIFT", KEY_SHIFT},
      {"CONTROL", KEY_CONTROL},   {"ALT", KEY_ALT},             {"ESCAPE", KEY_ESCAPE},
      {"SPACE", KEY_SPACE},       {"PAGEUP", KEY_PAGEUP},       {"PAGEDOWN", KEY_PAGEDOWN},
      {"END", KEY_END},           {"HOME", KEY_HOME},           {"LEFT", KEY_LEFT},
      {"UP", KEY_UP},             {"RIGHT", KEY_RIGHT},         {"DOWN", KEY_DOWN},
      {"SELECT", KEY_SELECT},     {"PRINT", KEY_PRINT},         {"INSERT", KEY_INSERT},
      {"DELETE", KEY_DELETE},     {"HELP", KEY_HELP},           {"0", KEY_0},
      {"9", KEY_9},               {"A", KEY_A},                 {"Z", KEY_Z},
      {"MENU", MENU},             {"MOUSE_X", MOUSE_X},         {"MOUSE_Y", MOUSE_Y},
      {"MOUSE_Z", MOUSE_Z},       {"MOUSE_WHEEL", MOUSE_WHEEL}, {"MOUSE_BUTTON_0", MOUSE_BUTTON_0},
      {"MOUSE_BUTTON_LEFT", MOUSE_BUTTON_LEFT},   {"MOUSE_BUTTON_1", MOUSE_BUTTON_1},
      {"MOUSE_BUTTON_RIGHT", MOUSE_BUTTON_RIGHT}, {"MOUSE_BUTTON_2", MOUSE_BUTTON_2},
      {"MOUSE_BUTTON_3", MOUSE_BUTTON_3},         {"MOUSE_BUTTON_4", MOUSE_BUTTON_4},
      {"MOUSE_BUTTON_5", MOUSE_BUTTON_5},         {"MOUSE_BUTTON_6", MOUSE_BUTTON_6},
      {"MOUSE_BUTTON_7", MOUSE_BUTTON_7},         {"ACCELEROMETER_X", ACCELEROMETER_X},
      {"ACCELEROMETER_Y", ACCELEROMETER_Y},       {"ACCELEROMETER_Z", ACCELEROMETER_Z},
      {"VOLUME_UP", VOLUME_UP},   {"VOLUME_DOWN", VOLUME_DOWN},
  };
  for (const auto& c : named) EXPECT_EQ(KDI_KeyCodeFromName(c.name), c.code) << c.name;
  // The Windows virtual keys prog.xml has no name for.
  EXPECT_EQ(KEY_F1, VK_F1);
  EXPECT_EQ(KEY_F24, VK_F24);
  EXPECT_EQ(KEY_NUMPAD9, VK_NUMPAD9);
  EXPECT_EQ(KEY_DIVIDE, VK_DIVIDE);
  EXPECT_EQ(KEY_RALT, VK_RMENU);
  EXPECT_EQ(KEY_APOSTROPHE, VK_OEM_7);
  EXPECT_EQ(KEY_OEM_102, VK_OEM_102);
  EXPECT_EQ(KEY_PRINTSCREEN, VK_SNAPSHOT);
  EXPECT_EQ(KEY_SCROLLLOCK, VK_SCROLL);
  // Pointer 0's position and buttons where the window procedure writes them; pointer 2's buttons.
  EXPECT_EQ(KD_CODE_MOUSE_BUTTON_MIDDLE, MOUSE_BUTTON_MIDDLE);
  EXPECT_EQ(KD_POINTER_CODE(2, MOUSE_BUTTON_LEFT), KDI_PointerCode(2, 10));
  EXPECT_EQ(KD_POINTER_CODE(1, KD_POINTER_MOTION_Y), KDI_PointerCode(1, 1));
  EXPECT_EQ(KD_POINTER_COUNT_MAX, KD_POINTER_COUNT);
  EXPECT_EQ(KD_KEY_PRESSED_BIT | KD_KEY_HELD_BIT, KD_KEY_STATE_DOWN);
}

}  // namespace
