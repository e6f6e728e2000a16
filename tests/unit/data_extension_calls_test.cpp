// ExtensionCall: the host's own names, the developer placeholders, the dialogs (answered by the
// test hook), the links handed to the shell (recorded) and the plug-ins asked last.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "core/frame.h"
#include "core_display_test_support.h"
#include "data/ad_placeholder.h"
#include "data/extension_calls.h"
#include "data/system_info.h"
#include "platform/input_state.h"
#include "platform/shell_open.h"

using kalde_display_test::DisplayTest;

namespace {

std::vector<std::string>& Opened() {
  static std::vector<std::string> opened;
  return opened;
}
void RecordOpen(const char* target) { Opened().push_back(target); }

class ExtensionCalls : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    KDI_InitSystemInfo();
    snprintf(program_.id, sizeof program_.id, "%s", "com.test.game");
    saved_program_ = g_program;
    g_program = &program_;
    saved_command_line_ = g_command_line;
    Opened().clear();
    KDI_SetShellOpenForTests(RecordOpen);
  }
  void TearDown() override {
    KDI_SetShellOpenForTests(nullptr);
    KDI_ForgetAdPlaceholder();
    _putenv("KALDE_TEST_DIALOG_TEXT=");
    g_command_line = saved_command_line_;
    g_program = saved_program_;
    DisplayTest::TearDown();
  }

  // The answer as text; "<none>" for null.
  static std::string Call(const char* name, const char* argument = nullptr) {
    const char* answer = KD_ExtensionCall(name, argument);
    return answer ? answer : "<none>";
  }

  ProgramInterface* saved_program_ = nullptr;
  char* saved_command_line_ = nullptr;
};

TEST_F(ExtensionCalls, EngineInformation) {
  char features[] = "AUTOSCALE,TOUCH";
  char variant_features[] = "HD";
  g_core.features = features;
  g_core.variant_features = variant_features;
  g_screen.desktop_width = 1920;
  struct Case {
    const char* name;
    const char* argument;
    std::string answer;
  } cases[] = {
      {"SystemInfo", nullptr, "DEPRECATED"},
      {"PlatformInfo", "DeviceModel", "PC"},
      {"PlatformInfo", "OSMajor", "Windows"},
      {"PlatformInfo", "OSMinor", g_system_info.osVersion},
      {"PlatformInfo", "KaldeImp", "KD_Win32"},
      {"PlatformInfo", "UniqueId", g_system_info.uniqueId},
      {"PlatformInfo", "GPUDesc", ""},
      {"PlatformInfo", "DesktopWidth", "1920"},
      {"PlatformInfo", "DesktopHeight", "1024"},
      {"PlatformInfo", "PlatformId", "WINDOWS"},
      {"PlatformInfo", "ScreenSizeId", "LARGE"},
      {"PlatformInfo", "Nonsense", "<none>"},
      {"ProgramInfo", "ProgramId", "com.test.game"},
      {"ProgramInfo", "Features", "AUTOSCALE,TOUCH,HD"},
      {"Renderer", "EyeMode", "Mono"},
      {"NoSuchCall", "x", "<none>"},
      {"platforminfo", "OSMajor", "<none>"},  // letter case counts
  };
  for (const Case& c : cases) EXPECT_EQ(Call(c.name, c.argument), c.answer) << c.name << " " << (c.argument ? c.argument : "");
  EXPECT_TRUE(std::regex_match(g_system_info.osVersion, std::regex("[0-9]+\\.[0-9]+\\.[0-9]+")));

  g_core.variant_features = nullptr;
  EXPECT_EQ(Call("ProgramInfo", "Features"), "AUTOSCALE,TOUCH");
  g_core.features = nullptr;
  g_core.eye = KD_EYE_FIRST;
  EXPECT_EQ(Call("Renderer", "EyeMode"), "Left");
  g_core.eye = KD_EYE_SECOND;
  EXPECT_EQ(Call("Renderer", "EyeMode"), "Right");
  g_program = nullptr;
  EXPECT_EQ(Call("ProgramInfo", "ProgramId"), "null");
}

TEST_F(ExtensionCalls, ForcedVariantDecidesPlatformAndScreenSize) {
  struct Case {
    const char* variant;
    const char* platform;
    const char* size;
  } cases[] = {
      {"ANDROID/MEDIUM", "ANDROID", "MEDIUM"},
      {"WINDOWS_PHONE/SMALL", "WINDOWS_PHONE", "SMALL"},
      {"IOS", "IOS", "LARGE"},
      {"TOASTER/HUGE", "UNKNOWN", "SMALL"},
  };
  for (const Case& c : cases) {
    char variant[64];
    snprintf(variant, sizeof variant, "%s", c.variant);
    g_core.forced_variant = variant;
    EXPECT_EQ(Call("PlatformInfo", "PlatformId"), c.platform) << c.variant;
    EXPECT_EQ(Call("PlatformInfo", "ScreenSizeId"), c.size) << c.variant;
  }
  g_core.forced_variant = nullptr;
}

TEST_F(ExtensionCalls, DatesLanguageAndTools) {
  struct tm when {};
  when.tm_year = 2024 - 1900;
  when.tm_mon = 2;
  when.tm_mday = 5;
  when.tm_hour = 14;
  when.tm_min = 7;
  char text[64];
  KDI_FormatDate(when, true, text, sizeof text);
  EXPECT_STREQ(text, "2024-03-05:14-07");
  KDI_FormatDate(when, false, text, sizeof text);
  EXPECT_STREQ(text, "2024-03-05");
  EXPECT_TRUE(std::regex_match(Call("GetTimeStamp"), std::regex("20[0-9]{2}-[0-9]{2}-[0-9]{2}:[0-9]{2}-[0-9]{2}")));
  EXPECT_TRUE(std::regex_match(Call("GetDate"), std::regex("20[0-9]{2}-[0-9]{2}-[0-9]{2}")));

  struct Case {
    const char* command_line;
    const char* answer;
  } languages[] = {
      {"game.exe -lang German", "de"},
      {"German then English", "en"},
      {"Mandarin", "mdr"},
      {"Russian", "ru"},
      {"german", "<none>"},
      {"", "<none>"},
  };
  for (const Case& c : languages) {
    char command_line[64];
    snprintf(command_line, sizeof command_line, "%s", c.command_line);
    g_command_line = command_line;
    EXPECT_EQ(Call("GetLanguage"), c.answer) << c.command_line;
  }

  g_core.allow_all_resolutions = 0;
  EXPECT_EQ(Call("Hacks", "AllowAllResolutions"), "<none>");
  EXPECT_EQ(g_core.allow_all_resolutions, 1);
  EXPECT_EQ(Call("UI", "BeginKeyboardInput"), "<none>");
  ASSERT_FALSE(Popups().empty());
  EXPECT_NE(Popups().back().find("Unimplemented."), std::string::npos);
}

TEST_F(ExtensionCalls, ClipboardRoundTrip) {
  EXPECT_EQ(Call("Clipboard_SetText", "copied words"), "<none>");
  EXPECT_EQ(Call("Clipboard_GetText"), "copied words");
  std::string too_long(1023, 'x');
  Call("Clipboard_SetText", too_long.c_str());
  EXPECT_EQ(Call("Clipboard_GetText"), "");
  Call("Clipboard_SetText", "");
  EXPECT_EQ(Call("Clipboard_GetText"), "");
}

TEST_F(ExtensionCalls, OnlyWebLinksAndMailLinksReachTheShell) {
  struct Case {
    const char* name;
    const char* link;
    bool opened;
  } cases[] = {
      {"OpenURL", "http://example.com/page", true},
      {"IPHONE_OpenURL", "HTTPS://example.com/", true},
      {"ComposeMail", "mailto:someone@example.com?subject=hi", true},
      {"OpenURL", "C:\\Windows\\System32\\calc.exe", false},
      {"OpenURL", "file:///C:/Windows/notepad.exe", false},
      {"OpenURL", "mailto:someone@example.com", false},
      {"ComposeMail", "http://example.com/", false},
      {"ComposeMail", "cmd.exe /c del", false},
      {"OpenURL", nullptr, false},
  };
  for (const Case& c : cases) {
    Opened().clear();
    EXPECT_EQ(Call(c.name, c.link), "<none>");
    EXPECT_EQ(Opened(), c.opened ? std::vector<std::string>{c.link} : std::vector<std::string>{})
        << c.name << " " << (c.link ? c.link : "(null)");
  }
  EXPECT_FALSE(LogWith("OpenURL refused 'C:\\Windows\\System32\\calc.exe'").empty());
}

TEST_F(ExtensionCalls, FileDialogsAnswerResourcePathsInsideTheProgramFolder) {
  std::string root = KDI_GetRoot(KD_ROOT_PROGRAM);
  std::string upper = root;
  for (char& c : upper) c = static_cast<char>(toupper(c));
  const char filter[] = "Saves\0*.sav\0\0";
  struct Case {
    const char* name;
    std::string chosen;
    std::string answer;
  } cases[] = {
      {"SaveFileDialog", upper + "\\saves\\slot1.sav", "res://saves/slot1.sav"},
      {"OpenFileDialog", root + "/a/../b.sav", "res://b.sav"},
      {"OpenFileDialog", "D:\\backup\\" + root + "\\x.sav", "D:/backup/" + root + "/x.sav"},
      {"SaveFileDialog", root + "2\\x.sav", root + "2/x.sav"},
  };
  for (const Case& c : cases) {
    _putenv(("KALDE_TEST_DIALOG_TEXT=" + c.chosen).c_str());
    KD_SetKey('A', KD_KEY_STATE_DOWN);
    EXPECT_EQ(Call(c.name, filter), c.answer) << c.chosen;
    EXPECT_EQ(KD_GetKey('A'), 0) << "keys are cleared before the dialog";
  }
  EXPECT_EQ(Popups().back().substr(0, 5), "Save ");
  _putenv("KALDE_TEST_POPUP_ANSWER=cancel");
  EXPECT_EQ(Call("OpenFileDialog", filter), "<none>");
  size_t shown = Popups().size();
  EXPECT_EQ(Call("SaveFileDialog"), "<none>");
  EXPECT_EQ(Popups().size(), shown) << "no filter, no dialog";
}

TEST_F(ExtensionCalls, EditDialogs) {
  _putenv("KALDE_TEST_DIALOG_TEXT=12.5");
  EXPECT_EQ(Call("EditValueSpeed", "say \"hi\"\n\tC:\\x"), "12.5");
  EXPECT_EQ(Popups().back(), "EditValueSpeed\tsay \\\"hi\\\"\\n\\tC:\\\\x\t1");
  _putenv("KALDE_TEST_DIALOG_TEXT=");
  EXPECT_EQ(Call("EditValue"), "<insert text here>");

  // Escaping stops at the buffer's end, never inside an escape.
  std::string quotes(600, '"');
  Call("EditValueQuotes", quotes.c_str());
  std::string shown = Popups().back();
  std::string text = shown.substr(shown.find('\t') + 1, shown.rfind('\t') - shown.find('\t') - 1);
  EXPECT_EQ(text.size(), 510u);
  EXPECT_EQ(text.substr(text.size() - 2), "\\\"");

  _putenv("KALDE_TEST_POPUP_ANSWER=cancel");
  EXPECT_EQ(Call("EditValueSpeed", "1"), "<none>");
  _putenv("KALDE_TEST_POPUP_ANSWER=ok");

  _putenv("KALDE_TEST_DIALOG_TEXT=play_button");
  EXPECT_EQ(Call("EditUIComp", "any"), "");
  EXPECT_FALSE(LogWith("Name: 'play_button'").empty());
  size_t count = Popups().size();
  EXPECT_EQ(Call("EditUIComp"), "<none>");
  EXPECT_EQ(Popups().size(), count);
}

TEST_F(ExtensionCalls, AdPlaceholdersInDeveloperMode) {
  EXPECT_EQ(Call("ADS_ShowAd", "10, 20, 300, 50, Banner text"), "OK");
  KdAdPlaceholder* ad = KDI_GetAdPlaceholder();
  ASSERT_NE(ad, nullptr);
  EXPECT_EQ(ad->x, 10.0f);
  EXPECT_EQ(ad->y, 20.0f);
  EXPECT_EQ(ad->width, 300);
  EXPECT_EQ(ad->height, 50);
  EXPECT_STREQ(ad->name, "Banner text");
  EXPECT_EQ(ad->close_on_click, 0);
  EXPECT_EQ(Call("ADS_IsShowingFullscreenAd"), "<none>");
  EXPECT_FALSE(LogWith("ADS Ext: ADS_ShowAd (10, 20, 300, 50, Banner text)").empty());

  EXPECT_EQ(Call("ADS_ShowFullscreenAd", "Full"), "OK");
  ad = KDI_GetAdPlaceholder();
  ASSERT_NE(ad, nullptr);
  EXPECT_EQ(ad->x, 10.0f);
  EXPECT_EQ(ad->width, 620);
  EXPECT_EQ(ad->height, 460);
  EXPECT_EQ(ad->close_on_click, 1);
  EXPECT_EQ(Call("ADS_IsShowingFullscreenAd"), "YES");
  EXPECT_EQ(Call("ADS_HideAd"), "OK");
  EXPECT_EQ(KDI_GetAdPlaceholder(), nullptr);
  EXPECT_EQ(Call("ADS_PreloadAd", "1,2,id"), "OK");
  EXPECT_EQ(Call("ADS_SomethingElse", "x"), "<none>");
  EXPECT_EQ(Call("ADS_ShowAd", "not numbers"), "<none>");
  EXPECT_EQ(Call("Twitter_IsAvailable"), "YES");

  program_.parameters.developer_mode = 0;
  EXPECT_EQ(Call("ADS_ShowAd", "1, 2, 3, 4, x"), "<none>");
  EXPECT_EQ(KDI_GetAdPlaceholder(), nullptr);
  EXPECT_EQ(Call("Facebook_IsAvailable"), "<none>");
}

TEST_F(ExtensionCalls, FramesDrawThePlaceholderAndAClickClosesAFullScreenOne) {
  Call("ADS_ShowAd", "0, 0, 100, 20, banner");
  KDI_Frame(16);
  EXPECT_EQ(renderer_.color_quads, 5) << "the rectangle and its four edges";
  KD_SetKey(KD_CODE_MOUSE_BUTTON_LEFT, KD_KEY_STATE_DOWN);
  KDI_Frame(16);
  ASSERT_NE(KDI_GetAdPlaceholder(), nullptr) << "a banner stays when clicked";
  EXPECT_EQ(KDI_GetAdPlaceholder()->clicked, 1);

  Call("ADS_ShowFullscreenAd", "full");
  renderer_.color_quads = 0;
  KD_SetKey(KD_CODE_MOUSE_BUTTON_LEFT, KD_KEY_STATE_DOWN);
  KDI_Frame(16);
  EXPECT_EQ(KDI_GetAdPlaceholder(), nullptr);
  EXPECT_EQ(renderer_.color_quads, 0);
  EXPECT_EQ(Call("ADS_IsShowingFullscreenAd"), "<none>");
}

TEST_F(ExtensionCalls, UnknownNamesGoToTheRendererThenTheInputs) {
  EXPECT_EQ(Call("Display", "GetResolutions"), "<none>");
  input_.extension_answer = 7;
  EXPECT_EQ(Call("Gamepad", nullptr), "7");
  renderer_.extension_answer = "640x480";
  EXPECT_EQ(Call("Display", "GetResolutions"), "7") << "a renderer that has not started is not asked";
  g_core.renderer_started = 1;
  EXPECT_EQ(Call("Display", "GetResolutions"), "640x480");
  renderer_.extension_answer = "";
  EXPECT_EQ(Call("Display", "GetResolutions"), "7") << "an empty answer goes on to the inputs";
  EXPECT_EQ(Call("SystemInfo"), "DEPRECATED") << "host names are never offered";
}

}  // namespace
