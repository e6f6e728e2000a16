// The developer dialogs (answered by the test hook, and once each for real) and the clipboard.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "log_test_support.h"
#include "platform/clipboard.h"
#include "platform/developer_dialogs.h"

using kalde_log_test::LogTest;

namespace {

// Checks the value editor and the component dialog in two ways, then the clipboard. With the test
// hook, environment variables supply the answer and the typed text, and no window needs driving.
// For the real dialogs the hook's answer is emptied and a DialogDriver, started before the
// blocking call, types and presses from its own thread. Results come back through the shared
// dialog text, which the fixture presets to "initial", and through the log.
class PopupDialogs : public LogTest {
 protected:
  void SetUp() override {
    LogTest::SetUp();
    Start(true, false);
    snprintf(KDI_DialogText(), kKdDialogTextSize, "%s", "initial");
  }
  void TearDown() override {
    // The environment belongs to the whole process, so a text left here would reach later tests.
    _putenv("KALDE_TEST_DIALOG_TEXT=");
    LogTest::TearDown();
  }
};

// Finds the dialog by title once it is shown, fills its edit fields and presses a button, from
// another thread.
class DialogDriver {
 public:
  DialogDriver(const char* title, std::vector<std::pair<int, std::string>> fields, int button)
      : thread_([this, title, fields, button] {
          // Gives up after 200 tries 50 ms apart, about ten seconds; pressed_ then stays false.
          for (int attempt = 0; attempt < 200 && !pressed_; ++attempt) {
            // A dialog is shown only after its initialisation filled the fields.
            HWND dialog = FindWindowA(nullptr, title);
            if (dialog && IsWindowVisible(dialog)) {
              for (const auto& field : fields) SetDlgItemTextA(dialog, field.first, field.second.c_str());
              // The texts are set synchronously, so they are in place before the posted button
              // press is handled.
              PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
              pressed_ = true;
            }
            Sleep(50);
          }
        }) {}
  ~DialogDriver() {
    if (thread_.joinable()) thread_.join();
  }
  // Call it once, after the dialog has returned: it joins the thread, and a second join would
  // throw.
  bool Pressed() {
    thread_.join();
    return pressed_;
  }

 private:
  // Declared before thread_ so that it is initialised before the thread starts reading it.
  std::atomic<bool> pressed_{false};
  std::thread thread_;
};

}  // namespace

TEST_F(PopupDialogs, ValueEditorThroughTheTestHook) {
  snprintf(KDI_DialogTitle(), kKdDialogTitleSize, "%s", "EditValueSpeed");
  _putenv("KALDE_TEST_DIALOG_TEXT=42.5");
  EXPECT_EQ(KDI_RunValueEditor(), IDOK);
  EXPECT_STREQ(KDI_DialogText(), "42.5");
  _putenv("KALDE_TEST_POPUP_ANSWER=cancel");
  _putenv("KALDE_TEST_DIALOG_TEXT=ignored");
  EXPECT_EQ(KDI_RunValueEditor(), IDCANCEL);
  EXPECT_STREQ(KDI_DialogText(), "42.5");
  auto popups = Popups();
  ASSERT_EQ(popups.size(), 2u);
  // The record holds the text as it stood on opening, not the 42.5 that replaced it; 1 is IDOK.
  EXPECT_EQ(popups[0], "EditValueSpeed\tinitial\t1");
}

TEST_F(PopupDialogs, ComponentDialogThroughTheTestHook) {
  _putenv("KALDE_TEST_DIALOG_TEXT=button_ok");
  EXPECT_EQ(KDI_RunComponentDialog(), IDOK);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Name: 'button_ok'\n", "Parent: ''\n", "Inherit: ''\n"}));
  EXPECT_STREQ(KDI_DialogText(), "");  // the shared text ends holding the Inherit value
}

TEST_F(PopupDialogs, RealValueEditorTakesWhatWasTyped) {
  _putenv("KALDE_TEST_POPUP_ANSWER=");
  snprintf(KDI_DialogTitle(), kKdDialogTitleSize, "%s", "EditValue probe");
  DialogDriver driver("EditValue probe", {{1001, std::string(600, 'v')}}, IDOK);
  EXPECT_EQ(KDI_RunValueEditor(), IDOK);
  EXPECT_TRUE(driver.Pressed());
  // Of the 600 characters typed, 511 come back.
  EXPECT_EQ(std::string(KDI_DialogText()), std::string(511, 'v'));
}

TEST_F(PopupDialogs, RealComponentDialogReadsItsThreeFields) {
  _putenv("KALDE_TEST_POPUP_ANSWER=");
  DialogDriver driver("UI Component Common Properties", {{1006, "play"}, {1002, "menu"}, {1003, "base"}}, IDOK);
  EXPECT_EQ(KDI_RunComponentDialog(), IDOK);
  EXPECT_TRUE(driver.Pressed());
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Name: 'play'\n", "Parent: 'menu'\n", "Inherit: 'base'\n"}));
  EXPECT_STREQ(KDI_DialogText(), "base");
  DialogDriver cancel("UI Component Common Properties", {{1006, "changed"}}, IDCANCEL);
  EXPECT_EQ(KDI_RunComponentDialog(), IDCANCEL);
  EXPECT_TRUE(cancel.Pressed());
  // Cancel discards the typed "changed", so the Inherit value of the first run remains.
  EXPECT_STREQ(KDI_DialogText(), "base");
}

TEST(PopupClipboard, SetGetAndEmpty) {
  KDI_ClipboardSetText("copied text");
  char* text = KDI_ClipboardGetText();
  EXPECT_STREQ(text, "copied text");
  // The caller owns the returned text and frees it, even when it is empty.
  free(text);
  KDI_ClipboardSetText("");
  text = KDI_ClipboardGetText();
  EXPECT_STREQ(text, "");
  free(text);
  KDI_ClipboardSetText(nullptr);  // ignored
}
