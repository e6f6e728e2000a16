// Popups in automated runs: answered through the test hook, and the real modal box once.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "harness/game_folder.h"
#include "platform/message_box.h"

namespace {

// Restores the automatic answer whatever a test changed.
struct PopupEnvironment {
  ~PopupEnvironment() {
    _putenv("KALDE_TEST_POPUP_ANSWER=ok");
    _putenv("KALDE_TEST_POPUP_LOG=");
  }
};

}  // namespace

TEST(Popup, TestHookAnswersAndRecordsTranscript) {
  PopupEnvironment restore;
  kalde_test::GameFolder folder("popup-hook");
  std::string transcript = folder.PathOf("popups.txt");
  _putenv(("KALDE_TEST_POPUP_LOG=" + transcript).c_str());

  const struct {
    const char* answer;
    int expected;
  } cases[] = {{"ok", IDOK}, {"cancel", IDCANCEL}, {"Yes", IDYES}, {"no", IDNO}, {"4", IDRETRY}};
  for (const auto& c : cases) {
    _putenv((std::string("KALDE_TEST_POPUP_ANSWER=") + c.answer).c_str());
    EXPECT_EQ(KDI_ShowMessageBox("two\nlines", "Caption", MB_OKCANCEL), c.expected) << c.answer;
  }
  auto lines = folder.Popups();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "Caption\ttwo\\nlines\t1");
  EXPECT_EQ(lines[4], "Caption\ttwo\\nlines\t4");
}

// Proves the real modal path: a watcher finds the dialog window and presses its button.
TEST(Popup, RealModalBoxIsAnsweredByPressingItsButton) {
  PopupEnvironment restore;
  _putenv("KALDE_TEST_POPUP_ANSWER=");
  const char* caption = "KALDE modal probe";
  std::atomic<bool> pressed{false};
  std::thread watcher([&] {
    for (int attempt = 0; attempt < 300 && !pressed; ++attempt) {
      HWND dialog = FindWindowA(nullptr, caption);
      if (dialog) {
        HWND button = GetDlgItem(dialog, IDCANCEL);
        if (button) {
          PostMessageA(button, BM_CLICK, 0, 0);
          pressed = true;
          break;
        }
      }
      Sleep(50);
    }
  });
  int answer = KDI_ShowMessageBox("Press Cancel", caption, MB_OKCANCEL);
  watcher.join();
  EXPECT_TRUE(pressed);
  EXPECT_EQ(answer, IDCANCEL);
}
