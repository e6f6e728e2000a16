// Configuration value rules (flags, sizes, levels, key names, feature tokens, library names)
// and the platform names variant ids are made of.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>

#include "core/config_values.h"
#include "data/platform_ids.h"
#include "kalde/input_codes.h"
#include "platform/input_state.h"

namespace {

TEST(Config, ValueRules) {
  const struct {
    const char* value;
    int32_t level;
  } levels[] = {{"INFO", 0}, {"WARNING", 1}, {"ERROR", 2}, {"SYSTEM", 3}, {"ERROR or WARNING", 1}, {"none", 0}};
  for (const auto& c : levels) EXPECT_EQ(KDI_VerboseLevelFromText(c.value), c.level) << c.value;

  const struct {
    const char* name;
    int32_t code;
  } keys[] = {{"f", 70},        {"F", 70},         {"7", 55},         {"F1", 0},         {"BACKSPACE", 8},
              {"PAGEDOWN", 34}, {"HELP", 47},      {"MENU", 300},     {"MOUSE_WHEEL", 507}, {"MOUSE_BUTTON_LEFT", 510},
              {"MOUSE_BUTTON_7", 517}, {"ACCELEROMETER_Z", 1612}, {"VOLUME_DOWN", 1633}, {"escape", 0}, {"", 0}};
  for (const auto& c : keys) EXPECT_EQ(KDI_KeyCodeFromName(c.name), c.code) << c.name;

  const struct {
    const char* list;
    bool on;
  } features[] = {{"MULTIMOUSE", true},          {"A;MULTIMOUSE", true},       {"A, MULTIMOUSE ,B", true},
                  {"MULTIMOUSEX", false},        {"XMULTIMOUSE", false},       {"MULTIMOUSEX,MULTIMOUSE", true},
                  {"A-MULTIMOUSE", false},       {"", false}};
  for (const auto& c : features) EXPECT_EQ(KDI_FeatureInList(c.list, "MULTIMOUSE"), c.on) << c.list;

  const struct {
    const char* value;
    bool on;
  } flags[] = {{"1", true}, {"true", true}, {"t", true}, {"True", false}, {"yes", false}, {"0", false}, {"", false}};
  for (const auto& c : flags) EXPECT_EQ(KDI_ConfigFlag(c.value), c.on) << c.value;

  int32_t width = -1;
  int32_t height = -1;
  KDI_ConfigSize("1024x768", &width, &height);
  EXPECT_EQ(width * 10000 + height, 1024 * 10000 + 768);
  KDI_ConfigSize("1024", &width, &height);
  EXPECT_EQ(width * 10000 + height, 1024 * 10000);
  KDI_ConfigSize("x600", &width, &height);
  EXPECT_EQ(width * 10000 + height, 600);

  char* name = KDI_LibraryName("gfx_d3d8");
  EXPECT_STREQ(name, "gfx_d3d8.dll");
  free(name);
  name = KDI_LibraryName("core/gfx.dll.old");
  EXPECT_STREQ(name, "core/gfx.dll.old");
  free(name);
}

TEST(Config, PlatformNamesAndFormats) {
  EXPECT_STREQ(KDI_PlatformName(KD_PLATFORM_WINDOWS), "WINDOWS");
  EXPECT_STREQ(KDI_PlatformName(KD_PLATFORM_WINDOWS_PHONE), "WINDOWS_PHONE");
  EXPECT_STREQ(KDI_PlatformName(0), "UNKNOWN");
  EXPECT_STREQ(KDI_PlatformName(14), "UNKNOWN");
  EXPECT_STREQ(KDI_ScreenSizeName(KD_SCREEN_MEDIUM), "MEDIUM");
  EXPECT_STREQ(KDI_ScreenSizeName(KD_SCREEN_LARGE), "LARGE");
  EXPECT_STREQ(KDI_ScreenSizeName(7), "SMALL");

  const struct {
    const char* variant;
    int32_t platform;
    const char* music;
    const char* soundFx;
  } variants[] = {
      {"WINDOWS", KD_PLATFORM_WINDOWS, "OGG_44100", "OGG_44100"},
      {"WINDOWS/LARGE", KD_PLATFORM_WINDOWS, "OGG_44100", "OGG_44100"},
      {"WINDOWS_RT/SMALL", KD_PLATFORM_WINDOWS_RT, "MP3_22050_STEREO", "WAV_22050_MONO"},
      {"WINDOWS_PHONE", KD_PLATFORM_WINDOWS_PHONE, "MP3_22050_STEREO", "WAV_22050_MONO"},
      {"IOS/MEDIUM", KD_PLATFORM_IOS, "MP3_44100", "WAV_22050"},
      {"ANDROID", KD_PLATFORM_ANDROID, "MP3_44100", "WAV_22050_MONO"},
      {"PS_VITA/LARGE", KD_PLATFORM_PS_VITA, "MP3_44100", "WAV_22050_MONO"},
      {"PSP", KD_PLATFORM_PSP, "MP3_22050_STEREO", "WAV_22050_MONO"},
      {"LINUX", KD_PLATFORM_LINUX, "OGG_44100", "OGG_44100"},
      {"METRO", KD_PLATFORM_UNRECOGNISED, "UNKNOWN", "UNKNOWN"},
      {"windows", KD_PLATFORM_UNRECOGNISED, "UNKNOWN", "UNKNOWN"},
  };
  for (const auto& c : variants) {
    SCOPED_TRACE(c.variant);
    int32_t platform = KDI_PlatformFromVariantId(c.variant);
    EXPECT_EQ(platform, c.platform);
    EXPECT_STREQ(KDI_PlatformMusicFormat(platform), c.music);
    EXPECT_STREQ(KDI_PlatformSoundFxFormat(platform), c.soundFx);
  }
}

}  // namespace

// The named codes of kalde/input_codes.h are the ones the host reads: every console key name of
// prog.xml gives the code of the constant of that name, and the window writes the mouse there.
TEST(ConfigValues, InputCodeHeaderMatchesTheHostsCodes) {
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
