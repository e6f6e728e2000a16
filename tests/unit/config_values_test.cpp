// Configuration value rules (flags, sizes, levels, key names, feature tokens, library names)
// and the platform names variant ids are made of.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/config_values.h"
#include "data/platform_ids.h"

namespace {

// Each rule is a table of inputs and expected answers. The input is streamed into the message, so
// a failing row names itself and the rows after it still run.
TEST(Config, ValueRules) {
  // A text holding two level names shows the precedence: "ERROR or WARNING" gives 1, the level of
  // WARNING, not 2. A text with no level name gives 0, the same as INFO.
  const struct {
    const char* value;
    int32_t level;
  } levels[] = {{"INFO", 0}, {"WARNING", 1}, {"ERROR", 2}, {"SYSTEM", 3}, {"ERROR or WARNING", 1}, {"none", 0}};
  for (const auto& c : levels) EXPECT_EQ(KDI_VerboseLevelFromText(c.value), c.level) << c.value;

  // A single letter gives its upper-case character code, so "f" and "F" are both 70, and a digit
  // gives its own, "7" being 55. Numbered mouse buttons count up from 510, which makes button 7
  // 517. A name without a code gives 0.
  const struct {
    const char* name;
    int32_t code;
  } keys[] = {{"f", 70},        {"F", 70},         {"7", 55},         {"F1", 0},         {"BACKSPACE", 8},
              {"PAGEDOWN", 34}, {"HELP", 47},      {"MENU", 300},     {"MOUSE_WHEEL", 507}, {"MOUSE_BUTTON_LEFT", 510},
              {"MOUSE_BUTTON_7", 517}, {"ACCELEROMETER_Z", 1612}, {"VOLUME_DOWN", 1633}, {"escape", 0}, {"", 0}};
  for (const auto& c : keys) EXPECT_EQ(KDI_KeyCodeFromName(c.name), c.code) << c.name;

  // The name must stand as a whole entry. Semicolon, comma and space separate entries but a hyphen
  // does not, and a longer name that merely starts alike must not end the search, as
  // "MULTIMOUSEX,MULTIMOUSE" shows.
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

  // Both numbers are folded into one, so 1024x768 is compared as 10240768. A missing half must be
  // written as 0: after "1024" the 768 of the call before may not remain.
  int32_t width = -1;
  int32_t height = -1;
  KDI_ConfigSize("1024x768", &width, &height);
  EXPECT_EQ(width * 10000 + height, 1024 * 10000 + 768);
  KDI_ConfigSize("1024", &width, &height);
  EXPECT_EQ(width * 10000 + height, 1024 * 10000);
  KDI_ConfigSize("x600", &width, &height);
  EXPECT_EQ(width * 10000 + height, 600);

  // The caller owns the returned name and releases it with free. A name that already contains
  // ".dll", even in the middle, comes back unchanged.
  char* name = KDI_LibraryName("gfx_d3d8");
  EXPECT_STREQ(name, "gfx_d3d8.dll");
  free(name);
  name = KDI_LibraryName("core/gfx.dll.old");
  EXPECT_STREQ(name, "core/gfx.dll.old");
  free(name);
}

// Platform numbers outside the known ones, here 0 and 14, give "UNKNOWN", while an unknown screen
// size falls back to "SMALL".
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
  // The part before the slash decides the platform, in exact case, and WINDOWS_RT must not pass
  // for WINDOWS. The formats are asked for with the platform just found, so the whole path from
  // variant id to format is covered.
  for (const auto& c : variants) {
    SCOPED_TRACE(c.variant);
    int32_t platform = KDI_PlatformFromVariantId(c.variant);
    EXPECT_EQ(platform, c.platform);
    EXPECT_STREQ(KDI_PlatformMusicFormat(platform), c.music);
    EXPECT_STREQ(KDI_PlatformSoundFxFormat(platform), c.soundFx);
  }
}

}  // namespace

