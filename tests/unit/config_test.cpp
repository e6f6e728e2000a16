// The configuration read from prog.xml and developer.xml into a core record and a program of
// the test's own, with the renderer, popups, the process exit and the search paths recorded.
#include "core/config.h"
#include "core/config_keys.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "data/dataman.h"
#include "data/platform_ids.h"
#include "config_test_support.h"
#include "data_test_source.h"

using config_test::ConfigHarness;
using config_test::g_recorder;

namespace {

// The smallest variant list with which a read succeeds when no other platform is forced. Tests
// about other settings pass it so that variant selection does not fail the read.
const char kWindowsVariant[] = "<node id=\"WINDOWS\"/>\n";

// One pass over almost every setting, with the same key given in several places to fix which one
// wins. A value in the chosen variant beats the one in APPLICATION: the title becomes "Large"
// rather than "Demo", the version 9.9 rather than 1.2.3, and the locale sv rather than fi.
TEST(Config, ProgAndDeveloperXmlDriveTheSettings) {
  ConfigHarness h;
  // The three strings are the attributes of the APPLICATION node, the attributes of the DEVELOPER
  // node, and the nodes of the VARIANTS array. An empty string leaves that node without settings
  // of its own.
  h.WriteProg(
      "program_id=\"demo_game_with_a_very_long_identifier\" name=\"Demo\" developer=\"Studio\" version=\"1.2.3\" "
      "locale=\"fi\" fps_limit=\"60\" features=\"AUTOSCALE;MULTIMOUSE\" reference_resolution=\"800x600\" "
      "packages=\"base\"",
      "developer_mode=\"0\" logging=\"0\"",
      "<node id=\"WINDOWS\" name=\"Plain\"/>\n"
      "<node id=\"WINDOWS/LARGE\" name=\"Large\" version=\"9.9\" renderer_implementation=\"gfx_fixture\" "
      "input_implementations=\"inp_fixture.dll\" resolutions=\"1024x768,*\" features=\"SHOW_FPS\" "
      "addon_packages=\"extra\" sound_implementation=\"snd_fixture\" locale=\"sv\" "
      "reference_resolution=\"640x480\"/>\n");
  // Contradicts the DEVELOPER node written above on purpose. The flags are spelt "true", "1" and
  // "t" so that each spelling has to be read as 1.
  h.WriteDeveloper(
      "developer_mode=\"true\" logging=\"1\" logging_verbose_level=\"WARNING\" console=\"t\" console_toggle_key=\"f\" "
      "features=\"SHOW_INFO\" pak_folder=\"paks\" developer_packages=\"devdata\"");

  ASSERT_TRUE(KDI_ReadConfiguration());

  EXPECT_STREQ(h.program.id, "demo_game_with_a_very_long_iden");  // 31 characters and the zero
  EXPECT_STREQ(h.program.title, "Large");
  EXPECT_STREQ(h.program.developer_name, "Studio");
  EXPECT_STREQ(h.program.version, "9.9");
  EXPECT_EQ(h.program.parameters.frame_interval, 16);
  EXPECT_EQ(h.program.parameters.multi_input, 1);
  EXPECT_EQ(h.program.parameters.reference_width, 640);
  EXPECT_EQ(h.program.parameters.reference_height, 480);
  EXPECT_STREQ(h.program.parameters.locale, "sv");
  // Compares the two addresses, not the text: the program's locale has to be the core record's own
  // string, not a second copy of it.
  EXPECT_EQ(h.program.parameters.locale, h.core->locale);

  EXPECT_EQ(h.core->endianness, 1234);
  EXPECT_EQ(h.core->autoscale, 1);
  EXPECT_EQ(h.core->developer_mode, 1);  // developer.xml wins over prog.xml's DEVELOPER
  EXPECT_EQ(h.core->logging, 1);
  EXPECT_EQ(h.core->logging_verbose_level, 1);
  EXPECT_EQ(h.core->console, 1);
  // 70 is the character code of the capital F, so the small letter in the file is stored as its
  // upper-case key.
  EXPECT_EQ(h.core->console_toggle_key, 70);
  // Shows how the list is built: the program's own text is kept as written, semicolons included,
  // then DEVELOPER_MODE and the developer features are added after commas. The variant's features
  // stay in their own field, so a feature lookup has to search both lists and accept both
  // separators.
  EXPECT_STREQ(h.core->features, "AUTOSCALE;MULTIMOUSE,DEVELOPER_MODE,SHOW_INFO");
  EXPECT_STREQ(h.core->variant_features, "SHOW_FPS");
  EXPECT_STREQ(h.core->variant_id, "WINDOWS/LARGE");
  // A library name without an extension gets ".dll" added, while the input library, which already
  // has one, must not get a second.
  EXPECT_STREQ(h.core->rendimp_library, "gfx_fixture.dll");
  EXPECT_STREQ(h.core->inputimp_libraries[0], "inp_fixture.dll");
  // The null entry marks the end of the input library list.
  EXPECT_EQ(h.core->inputimp_libraries[1], nullptr);
  EXPECT_STREQ(h.core->soundimp_library, "snd_fixture.dll");  // the variant's choice beats snd_dev.dll
  EXPECT_STREQ(h.core->supported_resolutions, "1024x768,*");
  EXPECT_STREQ(h.core->packages, "base");
  EXPECT_STREQ(h.core->addon_packages, "extra");
  // Neither audio package is named in the files above. The format part follows from the platform
  // of the chosen variant.
  EXPECT_STREQ(h.core->music_package, "data-music-OGG_44100");
  EXPECT_STREQ(h.core->sfx_package, "data-sfx-OGG_44100");
  EXPECT_STREQ(h.core->developer_packages, "devdata");
  // The folder was written as "paks"; the closing slash is added while reading.
  EXPECT_STREQ(h.core->pak_folder, "paks/");

  // Reading loads the renderer and mounts nothing. Mounting is a separate step, which needs the
  // settings read here.
  const std::vector<std::string> events = {"renderer:gfx_fixture.dll"};
  EXPECT_EQ(h.recorder.events, events);
  EXPECT_EQ(h.memory.CountReports("log:0:Supported resolutions: '1024x768,*'."), 1);
  EXPECT_EQ(h.CountPopups(), 0);

  EXPECT_TRUE(KDI_IsFeatureOn("SHOW_FPS"));
  EXPECT_TRUE(KDI_IsFeatureOn("DEVELOPER_MODE"));
  // SHOW is the beginning of both SHOW_FPS and SHOW_INFO, so this fails if a feature is matched by
  // part of its name.
  EXPECT_FALSE(KDI_IsFeatureOn("SHOW"));
  EXPECT_STREQ(KDI_GetProductValue("name"), "Large");
  // The variant has no program_id, so the lookup falls back to APPLICATION. It returns all 37
  // characters, not the 31 that fit in the program record.
  EXPECT_STREQ(KDI_GetProductValue("program_id"), "demo_game_with_a_very_long_identifier");
  EXPECT_EQ(KDI_GetProductValue("nothing"), nullptr);

  KDI_MountPackages();
  // The recorder was not cleared, so the renderer event still leads the list. The order is
  // packages, addon packages, sound effects, music and then developer packages, and only the
  // developer package is recorded with 0 instead of 1.
  const std::vector<std::string> mounts = {"renderer:gfx_fixture.dll",
                                           "mount:res://base:1",
                                           "mount:res://extra:1",
                                           "mount:res://data-sfx-OGG_44100:1",
                                           "mount:res://data-music-OGG_44100:1",
                                           "mount:res://devdata:0"};
  EXPECT_EQ(h.recorder.events, mounts);
}

// Fixes what each setting becomes when the files say nothing about it. Lists without a value are
// null rather than empty strings, so code that reads them has to allow for null.
TEST(Config, DefaultsWithoutDeveloperNodes) {
  ConfigHarness h;
  h.WriteProg("", "", kWindowsVariant);
  ASSERT_TRUE(KDI_ReadConfiguration());
  EXPECT_EQ(h.core->developer_mode, 0);
  EXPECT_EQ(h.core->console_toggle_key, -89);
  EXPECT_STREQ(h.core->rendimp_library, "gfx_d3d8.dll");
  EXPECT_STREQ(h.core->soundimp_library, "snd_std.dll");
  EXPECT_STREQ(h.core->supported_resolutions, "*");
  EXPECT_EQ(h.core->features, nullptr);
  EXPECT_EQ(h.core->developer_packages, nullptr);
  EXPECT_EQ(h.program.parameters.frame_interval, 8);
  // The title the program record already had survives, because prog.xml gives no name to replace
  // it.
  EXPECT_STREQ(h.program.title, "Own Title");
  // developer.xml is optional: its absence is not reported.
  EXPECT_EQ(h.CountPopups(), 0);
}

// The counterpart of the first test: developer.xml exists but has no DEVELOPER node, so the node
// in prog.xml is used. The mere presence of the file must not switch that fallback off.
TEST(Config, DeveloperNodeOfProgXmlWhenDeveloperXmlLacksIt) {
  ConfigHarness h;
  h.WriteProg("", "developer_mode=\"t\" console_toggle_key=\"ESCAPE\" developer_packages=\"dev\"", kWindowsVariant);
  h.memory.AddFile("res://developer.xml", "<?xml?><DATA><array id=\"OTHER\"></array></DATA>\n");
  ASSERT_TRUE(KDI_ReadConfiguration());
  EXPECT_EQ(h.core->developer_mode, 1);
  EXPECT_EQ(h.core->console_toggle_key, 27);
  // Developer mode changes the default sound library from snd_std.dll to snd_dev.dll when nothing
  // names one.
  EXPECT_STREQ(h.core->soundimp_library, "snd_dev.dll");
  EXPECT_STREQ(h.core->features, "DEVELOPER_MODE");
  EXPECT_STREQ(h.core->developer_packages, "dev");
}

// The expected values fit 1000 / (limit + 2) in whole milliseconds: 60 gives 1000 / 62 = 16, 0
// gives 500, -1 gives 1000 and 1000000 gives 0. Text that is no number counts as 0. At -2 the
// divisor would be zero, so from there down the limit is warned about and the interval becomes 8,
// the same as with no limit at all.
TEST(Config, FpsLimitGivesFrameInterval) {
  const struct {
    const char* value;
    int32_t interval;
    bool warned;
  } cases[] = {{"60", 16, false},     {"0", 500, false}, {"abc", 500, false}, {"-1", 1000, false},
               {"1000000", 0, false}, {"-2", 8, true},   {"-100", 8, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    ConfigHarness h;
    // 123 is not the result of any case, so a read that leaves the field untouched cannot pass by
    // chance.
    h.program.parameters.frame_interval = 123;
    h.WriteProg(std::string("fps_limit=\"") + c.value + "\"", "", kWindowsVariant);
    ASSERT_TRUE(KDI_ReadConfiguration());
    EXPECT_EQ(h.program.parameters.frame_interval, c.interval);
    EXPECT_EQ(h.memory.CountReports("log:1:prog.xml: fps_limit"), c.warned ? 1 : 0);
  }
}

// Without a forced variant, the platform id joined with the screen size is looked up first and the
// plain platform id second, whatever the order of the nodes. Ids must match in letter case:
// "windows" does not serve for WINDOWS.
TEST(Config, VariantSelection) {
  const struct {
    const char* title;
    int32_t screenSize;
    // The value for force_variant, or null to leave the key out.
    const char* forced;
    const char* variants;
    const char* selected;  // null: none, the process ends
    // The id the error has to name: the plain platform id, without the screen size, or the forced
    // id as given.
    const char* missingName;
  } cases[] = {
      {"joined id wins over the plain id", KD_SCREEN_LARGE, nullptr,
       "<node id=\"WINDOWS\"/><node id=\"WINDOWS/LARGE\"/>", "WINDOWS/LARGE", nullptr},
      {"plain id when the joined one is missing", KD_SCREEN_MEDIUM, nullptr,
       "<node id=\"WINDOWS\"/><node id=\"WINDOWS/LARGE\"/>", "WINDOWS", nullptr},
      {"joined id with a medium screen", KD_SCREEN_MEDIUM, nullptr,
       "<node id=\"WINDOWS/MEDIUM\"/><node id=\"WINDOWS\"/>", "WINDOWS/MEDIUM", nullptr},
      {"forced variant looks up only its own id", KD_SCREEN_LARGE, "ANDROID",
       "<node id=\"WINDOWS\"/><node id=\"ANDROID\"/>", "ANDROID", nullptr},
      {"forced variant that does not exist", KD_SCREEN_LARGE, "IOS", "<node id=\"WINDOWS\"/>", nullptr, "IOS"},
      {"no variant for this platform", KD_SCREEN_LARGE, nullptr, "<node id=\"MAC\"/><node id=\"windows\"/>", nullptr,
       "WINDOWS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    ConfigHarness h;
    // The screen size is part of the id looked up, so it has to be set before the read.
    h.context.screenSizeId = c.screenSize;
    std::string developer = c.forced ? std::string("force_variant=\"") + c.forced + "\"" : "";
    h.WriteProg("", developer, c.variants);
    bool read = KDI_ReadConfiguration();
    if (c.selected) {
      EXPECT_TRUE(read);
      EXPECT_STREQ(h.core->variant_id, c.selected);
      // Forcing a variant also turns windowed mode on, unless force_windowed says otherwise.
      EXPECT_EQ(h.program.parameters.windowed, c.forced ? 1 : 0);
      EXPECT_EQ(h.recorder.events.size(), 1u);  // the renderer
    } else {
      // The exit is only recorded here and control comes back, so the read must also return false.
      // The event list below holds no renderer: the variant is settled before any library is
      // loaded.
      EXPECT_FALSE(read);
      // A plain error popup (shown outside developer mode too), then the end of the process.
      const std::vector<std::string> events = {
          std::string("error:No build variant found for current platform id '") + c.missingName +
              "'.\n\nUse force_variant to use another platform for development purposes.\n",
          "exit:-1"};
      EXPECT_EQ(h.recorder.events, events);
    }
  }
}

// A forced resolution replaces the variant's list altogether: 640x480 is used although the variant
// offers only 800x600, the supported list stays null, and the log line about it is not written.
TEST(Config, ForcedResolutionAndWindowed) {
  ConfigHarness h;
  h.WriteProg("", "force_variant=\"WINDOWS\" force_resolution=\"640x480\" force_windowed=\"0\"",
              "<node id=\"WINDOWS\" resolutions=\"800x600\"/>");
  ASSERT_TRUE(KDI_ReadConfiguration());
  EXPECT_EQ(h.program.parameters.width, 640);
  EXPECT_EQ(h.program.parameters.height, 480);
  EXPECT_EQ(h.core->display_width, 640);
  EXPECT_EQ(h.core->force_resolution, 1);
  EXPECT_EQ(h.core->forced_height, 480);
  EXPECT_EQ(h.program.parameters.windowed, 0);  // force_windowed is read after force_variant
  EXPECT_EQ(h.core->supported_resolutions, nullptr);
  EXPECT_EQ(h.memory.CountReports("Supported resolutions"), 0);
}

// Each old key gets its own popup, and the format keys get a second one whose advice depends on
// whether the value equals the platform's format. The checks need developer mode, hence the flag
// in the DEVELOPER node.
TEST(Config, DeprecatedKeysAndAudioPackages) {
  ConfigHarness h;
  h.WriteProg("", "developer_mode=\"1\"",
              "<node id=\"METRO\"/>"
              "<node id=\"WINDOWS\" program_library=\"prog\" music_format=\"OGG_44100\" "
              "sound_fx_format=\"@open:WAV_22050\" input_implementation=\"old\"/>");
  ASSERT_TRUE(KDI_ReadConfiguration());
  // METRO is not the variant chosen here, so the check has to go over every variant node and not
  // just the selected one.
  EXPECT_EQ(
      h.memory.CountReports("popup:1:Deprecated variant id METRO found in prog.xml. Replace it with WINDOWS_RT."), 1);
  EXPECT_EQ(h.memory.CountReports("popup:1:Deprecated parm 'program_library' in prog.xml. Remove it."), 1);
  EXPECT_EQ(h.memory.CountReports("popup:1:Deprecated parm 'music_format' in prog.xml. Remove it."), 1);
  EXPECT_EQ(h.memory.CountReports("popup:1:Deprecated parm 'sound_fx_format' in prog.xml. Remove it."), 1);
  // The value equals the platform's format, so the advice is just to remove the key.
  EXPECT_EQ(h.memory.CountReports(
                "popup:1:prog.xml:WINDOWS defines deprecated 'music_format' parameter 'OGG_44100'. Just remove it.\n\n"
                "This platform always uses music format 'OGG_44100'.\n\nSee KALDE/docs/audio-formats-per-platform.txt "
                "for more info."),
            1);
  // The value differs from the platform's format, so removing the key alone would change the
  // sounds. The advice therefore names the package to add instead.
  EXPECT_EQ(
      h.memory.CountReports(
          "popup:1:prog.xml:WINDOWS defines deprecated 'sound_fx_format' parameter '@open:WAV_22050' but the value "
          "differs from platform standard ('OGG_44100'). To fix the issue:\n1) Remove 'sound_fx_format' from "
          "prog.xml for this variant, and\n2) Add data-sfx-@open:WAV_22050 to addon_packages.\n\nSee "
          "KALDE/docs/audio-formats-per-platform.txt for more info."),
      1);
  EXPECT_EQ(h.memory.CountReports("popup:1:In prog.xml parameter input_implementation is not in use: use "
                                   "input_implementations instead (note the s)."),
            1);
  // One for METRO, three for the deprecated parameters, two for the audio formats and one for
  // input_implementation. The total catches a popup that none of the checks above expects.
  EXPECT_EQ(h.CountPopups(), 7);
  EXPECT_STREQ(h.core->music_package, "data-music-OGG_44100");
  // The old key still decides the package in spite of the warning, with its "@open:" condition
  // taken off the name.
  EXPECT_STREQ(h.core->sfx_package, "data-sfx-WAV_22050");
  // The singular key is only warned about; its value must not reach the library list.
  EXPECT_EQ(h.core->inputimp_libraries[0], nullptr);
}

// Both the METRO node and program_library would raise popups in developer mode. It is off here,
// yet force_variant still works, so forcing does not depend on it.
TEST(Config, DeprecationChecksOnlyInDeveloperMode) {
  ConfigHarness h;
  h.WriteProg("", "", "<node id=\"METRO\"/><node id=\"ANDROID/LARGE\" program_library=\"prog\"/>");
  h.WriteDeveloper("force_variant=\"ANDROID/LARGE\"");
  ASSERT_TRUE(KDI_ReadConfiguration());
  EXPECT_EQ(h.CountPopups(), 0);
  // The audio packages follow the variant's platform.
  EXPECT_STREQ(h.core->music_package, "data-music-MP3_44100");
  EXPECT_STREQ(h.core->sfx_package, "data-sfx-WAV_22050_MONO");
}

// Runs each form of package condition against a screen the expected mounts show to be 1024x768. A
// star matches any width or height, a size also matches when turned on its side (768x1024), and a
// missing operator or a single "=" means equality. A feature condition looks in the variant's
// features as well as the program's, so SHOW_FPS holds in both package lists.
TEST(Config, PackageConditions) {
  ConfigHarness h;
  h.WriteProg(
      "packages=\"base,@res>=1024x*:hires,@res<=800x*:lowres,@feature=DEVELOPER_MODE:debug,"
      "@feature=SHOW_FPS:fps,@res<1024x768:small,@res>1280x*:huge,@resolution=768x1024:rotated,"
      "@resolution1024x768:plain,@res==1024x768:exact,@res1024x768:bare,@open:always,@nocolon,x,@open:y,"
      "@bogus:never,@res=*x*:any\"",
      "developer_mode=\"1\"",
      "<node id=\"WINDOWS\" addon_packages=\"@feature=SHOW_FPS:variantfps\" "
      "features=\"SHOW_FPS\"/>");
  ASSERT_TRUE(KDI_ReadConfiguration());
  // Drops the renderer event of the read, so that the list below holds mounts only.
  h.recorder.events.clear();
  KDI_MountPackages();
  // Mounts follow the order of the file. An unknown condition such as @bogus counts as false, and
  // neither the entry without a colon nor the one-letter names x and y lead to a mount.
  const std::vector<std::string> expected = {"mount:res://base:1",
                                             "mount:res://hires:1",
                                             "mount:res://debug:1",
                                             "mount:res://fps:1",
                                             "mount:res://small:1",
                                             "mount:res://rotated:1",
                                             "mount:res://plain:1",
                                             "mount:res://exact:1",
                                             "mount:res://bare:1",
                                             "mount:res://always:1",
                                             "mount:res://any:1",
                                             "mount:res://variantfps:1",
                                             "mount:res://data-sfx-OGG_44100:1",
                                             "mount:res://data-music-OGG_44100:1"};
  EXPECT_EQ(h.recorder.events, expected);
  // A bare "<" or ">" is reported, but the entry is still weighed rather than dropped: <1024x768
  // mounted "small" above, while >1280x* did not mount "huge".
  EXPECT_EQ(h.memory.CountReports("popup:1:prog.xml: res comparison needs to be ==, >=, or <=. 'res<1024x768' is not "
                                   "supported."),
            1);
  EXPECT_EQ(h.memory.CountReports("'res>1280x*' is not supported."), 1);
}

// Goes past both limits at once: 40 packages where 32 are kept, and an addon name of 523
// characters, which must not be mounted, not even cut short.
TEST(Config, PackageListLimits) {
  ConfigHarness h;
  std::string many;
  for (int i = 0; i < 40; ++i) many += (i ? ",p" : "p") + std::to_string(i);
  std::string tooLong = "big" + std::string(520, 'z');
  h.WriteProg("packages=\"" + many + "\"", "", "<node id=\"WINDOWS\" addon_packages=\"" + tooLong + "\"/>");
  ASSERT_TRUE(KDI_ReadConfiguration());
  h.recorder.events.clear();
  KDI_MountPackages();
  ASSERT_EQ(h.recorder.events.size(), 32u + 2u);  // 32 entries, then the two audio packages
  // The last kept entry is p31, so the surplus is dropped from the end of the list and the first
  // entries keep their places.
  EXPECT_EQ(h.recorder.events[31], "mount:res://p31:1");
}

// With "auto" the locale comes from the system language, turned to lower case. When no language is
// known the word "auto" itself stays, so a program can meet it as a locale.
TEST(Config, LocaleAuto) {
  const struct {
    const char* language;
    const char* locale;
  } cases[] = {{"EN", "en"}, {nullptr, "auto"}};
  for (const auto& c : cases) {
    ConfigHarness h;
    h.recorder.language = c.language;
    h.WriteProg("locale=\"auto\"", "", kWindowsVariant);
    ASSERT_TRUE(KDI_ReadConfiguration());
    EXPECT_STREQ(h.program.parameters.locale, c.locale);
  }
}

// Manifests are searched from the last one read to the first. The variant's manifest is read after
// those of APPLICATION, so its nodes hide earlier ones with the same id, while ids found only in
// older manifests can still be reached.
TEST(Config, ManifestsNewestFirst) {
  ConfigHarness h;
  h.WriteProg("manifest=\"m1.xml,m2.xml,missing.xml\"", "", "<node id=\"WINDOWS\" manifest=\"m3.xml\"/>");
  // Each manifest has a "shared" node that tells which file it came from and a node named after
  // the file. The declaration is needed: without it the reader would skip the only array.
  auto manifest = [](const std::string& source) {
    return "<?xml?><DATA><array id=\"M\"><node id=\"shared\" from=\"" + source + "\"/><node id=\"" + source +
           "\"/></array></DATA>\n";
  };
  h.memory.AddFile("res://m1.xml", manifest("m1"));
  h.memory.AddFile("res://m2.xml", manifest("m2"));
  h.memory.AddFile("res://m3.xml", manifest("m3"));
  // A manifest that is missing does not fail the read; it is only reported, as the last check
  // shows.
  ASSERT_TRUE(KDI_ReadConfiguration());
  EXPECT_STREQ(KDI_DatamanGetValue(KDI_FindManifestNode("shared"), "from"), "m3");
  EXPECT_NE(KDI_FindManifestNode("m1"), nullptr);
  EXPECT_EQ(KDI_FindManifestNode("none"), nullptr);
  EXPECT_EQ(h.memory.CountReports("KD_XML Array File 'res://missing.xml' not found!"), 1);
}

// Two ways to fail before any setting is applied. The inner block ends the first harness before
// the second is made, so the two never exist together.
TEST(Config, MissingProgXmlOrProgram) {
  {
    ConfigHarness h;
    EXPECT_FALSE(KDI_ReadConfiguration());
    const std::vector<std::string> events = {"error:Cannot find prog.xml. It should be located in res://.\n"};
    EXPECT_EQ(h.recorder.events, events);
    // The default libraries are in place even though the read failed, so they are set before
    // prog.xml is looked for.
    EXPECT_STREQ(h.core->rendimp_library, "gfx_d3d8.dll");
    EXPECT_STREQ(h.core->soundimp_library, "snd_std.dll");
  }
  ConfigHarness h;
  h.WriteProg("", "", kWindowsVariant);
  h.context.program = nullptr;
  EXPECT_FALSE(KDI_ReadConfiguration());
  // Without a program record the read gives up silently: no error popup, and no renderer loaded
  // although prog.xml is there.
  EXPECT_TRUE(h.recorder.events.empty());
  // Shows that this field is filled in before the program record is checked.
  EXPECT_EQ(h.core->endianness, 1234);
}

// Developer mode names every key the engine does not read, with the known key nearest to it; the
// deprecated keys have their own warnings and are not reported again.
TEST(Config, UnknownKeysAreNamedInDeveloperMode) {
  const struct {
    const char* title;
    const char* application;
    const char* developer;
    const char* variants;
    const char* developerXml;  // or null
    const char* warning;       // expected among the reports, or null for none of "unknown"
  } cases[] = {
      {"typo in APPLICATION", "fps_limt=\"30\"", "", kWindowsVariant, nullptr,
       "log:1:prog.xml PARAMETERS/APPLICATION: unknown key fps_limt: did you mean fps_limit?\n"},
      {"letter case", "Fps_Limit=\"30\"", "", kWindowsVariant, nullptr,
       "log:1:prog.xml PARAMETERS/APPLICATION: unknown key Fps_Limit: did you mean fps_limit?\n"},
      {"swapped letters in DEVELOPER", "", "consoel=\"1\"", kWindowsVariant, nullptr,
       "log:1:prog.xml PARAMETERS/DEVELOPER: unknown key consoel: did you mean console?\n"},
      {"nothing near", "store_url=\"x\"", "", kWindowsVariant, nullptr,
       "log:1:prog.xml PARAMETERS/APPLICATION: unknown key store_url is not read by the engine.\n"},
      {"variant key", "", "", "<node id=\"WINDOWS\" resolution=\"*\"/>", nullptr,
       "log:1:prog.xml VARIANTS/WINDOWS: unknown key resolution: did you mean resolutions?\n"},
      {"developer.xml", "", "", kWindowsVariant, "logging=\"1\" loging_verbose_level=\"INFO\"",
       "log:1:developer.xml PARAMETERS/DEVELOPER: unknown key loging_verbose_level: did you mean "
       "logging_verbose_level?\n"},
      {"deprecated key", "", "", "<node id=\"WINDOWS\" input_implementation=\"inp\"/>", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    // Each case runs in both modes, because the same mistake must go unmentioned when developer
    // mode is off.
    for (bool developerMode : {true, false}) {
      ConfigHarness h;
      std::string developer = std::string(developerMode ? "developer_mode=\"1\" " : "") + c.developer;
      h.WriteProg(c.application, developer, c.variants);
      // The flag is repeated here because a DEVELOPER node in developer.xml wins over the one in
      // prog.xml; set only there, developer mode would stay off.
      if (c.developerXml) h.WriteDeveloper(std::string(developerMode ? "developer_mode=\"1\" " : "") + c.developerXml);
      ASSERT_TRUE(KDI_ReadConfiguration());
      if (!developerMode) {
        EXPECT_EQ(h.memory.CountReports("unknown"), 0);
      } else if (c.warning) {
        EXPECT_EQ(h.memory.CountReports(c.warning), 1);
        // The check before this one fixes the wording; this one makes sure that no valid key is
        // reported along with the wrong one.
        EXPECT_EQ(h.memory.CountReports("unknown"), 1);
      } else {
        EXPECT_EQ(h.memory.CountReports("unknown"), 0);
      }
    }
  }
}

TEST(Config, UnknownParameterNodeIsNamed) {
  ConfigHarness h;
  // Written out by hand because the misspelt name is that of the node itself, while WriteProg
  // takes only the attributes of that node.
  h.memory.AddFile("res://prog.xml",
                   "<?xml version=\"1.0\"?>\n<DATA>\n<array id=\"PARAMETERS\">\n<node id=\"APPLICATON\" name=\"x\"/>\n"
                   "<node id=\"DEVELOPER\" developer_mode=\"1\"/>\n</array>\n<array id=\"VARIANTS\">\n"
                   "<node id=\"WINDOWS\"/>\n</array>\n</DATA>\n");
  ASSERT_TRUE(KDI_ReadConfiguration());
  EXPECT_EQ(h.memory.CountReports("log:1:prog.xml PARAMETERS: unknown node APPLICATON: did you mean APPLICATION?\n"),
            1);
  EXPECT_STREQ(h.program.title, "Own Title");  // the misspelt node is not read
}

// Without the declaration the reader takes <data> for it and the first array for the root: the
// settings are lost, and the log says which array went.
TEST(Config, FileWithoutDeclarationNamesItsLostArray) {
  ConfigHarness h;
  h.memory.AddFile("res://prog.xml",
                   "<data>\n<array id=\"PARAMETERS\">\n<node id=\"APPLICATION\" name=\"Lost\"/>\n</array>\n"
                   "<array id=\"VARIANTS\">\n<node id=\"WINDOWS\"/>\n</array>\n</data>\n");
  // The read still succeeds, since only the first array is lost: VARIANTS comes second and gives
  // the WINDOWS variant. With the two arrays swapped, the variants would be lost instead.
  ASSERT_TRUE(KDI_ReadConfiguration());
  EXPECT_EQ(h.memory.CountReports("log:1:Dataman: 'res://prog.xml' has no XML declaration, so its first array "
                                  "'PARAMETERS' is skipped.\n"),
            1);
  EXPECT_STREQ(h.program.title, "Own Title");
  EXPECT_STREQ(h.core->variant_id, "WINDOWS");
}

// A name counts as a typo when a letter is missing or added, two neighbours are swapped or only
// the case differs. "locales_list" begins with a known name but is six letters longer, so it gets
// no suggestion, and neither do a single letter or an empty name.
TEST(Config, NearestNameIsATypoOrNothing) {
  const char* const known[] = {"fps_limit", "features", "locale", "name"};
  const struct {
    const char* name;
    const char* nearest;
  } cases[] = {{"fps_limt", "fps_limit"}, {"fsp_limit", "fps_limit"}, {"FEATURES", "features"},
               {"nmae", "name"},          {"names", "name"},          {"locales_list", nullptr},
               {"x", nullptr},            {"", nullptr}};
  for (const auto& c : cases) {
    // The last argument is the number of entries in the list above and has to change with it.
    const char* nearest = KDI_NearestName(c.name, known, 4);
    EXPECT_STREQ(nearest ? nearest : "(none)", c.nearest ? c.nearest : "(none)") << c.name;
  }
}

}  // namespace
