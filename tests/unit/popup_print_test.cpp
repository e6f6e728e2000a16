// Developer popups through the log and the popup service: captions, buttons, results, popups
// shown once per text, popups from worker threads, and Cancel ending the process.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "log_test_support.h"
#include "platform/popup.h"

using kalde_log_test::LogTest;

namespace {

class PopupPrint : public LogTest {
 protected:
  void Answer(const char* answer) { _putenv((std::string("KALDE_TEST_POPUP_ANSWER=") + answer).c_str()); }
};

}  // namespace

TEST_F(PopupPrint, CaptionsButtonsAndResults) {
  const struct {
    int type;
    const char* answer;
    int result;
    const char* caption;
  } cases[] = {
      {KD_POPUP_WARNING, "ok", 4, "KALDE Warning"},      {KD_POPUP_WARNING, "retry", 1, "KALDE Warning"},
      {KD_POPUP_ERROR, "ok", 4, "KALDE Error"},          {KD_POPUP_ERROR_YES_NO, "yes", 5, "KALDE Error"},
      {KD_POPUP_ERROR_YES_NO, "no", 6, "KALDE Error"},   {KD_POPUP_NOTICE, "ok", 1, "KALDE"},
      {7, "ok", 1, "KALDE"},
  };
  for (const auto& c : cases) {
    Answer(c.answer);
    EXPECT_EQ(KDI_Popup(c.type, "popup text"), c.result) << c.type << " " << c.answer;
  }
  auto popups = Popups();
  ASSERT_EQ(popups.size(), sizeof cases / sizeof cases[0]);
  for (size_t i = 0; i < popups.size(); ++i)
    EXPECT_EQ(popups[i].substr(0, popups[i].find('\t')), cases[i].caption) << i;
  // Once the engine is up the program's title replaces "KALDE".
  g_core.ready = 1;
  Answer("ok");
  KDI_Popup(KD_POPUP_ERROR, "after start");
  g_core.ready = 0;
  EXPECT_EQ(Popups().back(), "FsTest Error\tafter start\t1");
}

TEST_F(PopupPrint, ShownOncePerTextAndOnlyInDeveloperMode) {
  Start(true, false);
  g_core.ready = 1;
  EXPECT_EQ(KD_PrintPopup(KD_LOG_WARNING, "disk %s is full", "C"), 4);
  EXPECT_EQ(KD_PrintPopup(KD_LOG_WARNING, "disk %s is full", "C"), 1);
  program_.parameters.developer_mode = 0;
  EXPECT_EQ(KD_PrintPopup(KD_LOG_WARNING, "not a developer"), 0);
  // Before CoreInit hands the program its flag, the configuration's developer mode decides.
  g_core.ready = 0;
  g_core.developer_mode = 1;
  EXPECT_EQ(KD_PrintPopup(KD_LOG_ERROR, "during the configuration"), 4);
  g_core.developer_mode = 0;
  EXPECT_EQ(Popups().size(), 2u);
  // Every call is logged at its level, shown or not.
  EXPECT_EQ(Texts(), (std::vector<std::string>{"[POPUP] disk C is full", "[POPUP] disk C is full",
                                               "[POPUP] not a developer", "[POPUP] during the configuration"}));
  EXPECT_EQ(KDI_LogLevelCount(KD_LOG_ERROR), 1);
  program_.parameters.developer_mode = 1;
  g_core.logging_verbose_level = KD_LOG_ERROR;
  EXPECT_EQ(KD_PrintPopup(KD_LOG_WARNING, "below the verbose level"), 0);
  g_core.logging_verbose_level = 0;
  EXPECT_EQ(Texts().size(), 4u);
}

// Plain popups reach the log at their level, a yes/no error at ERROR; once, not twice through
// PrintPopup.
TEST_F(PopupPrint, PopupTextsGoToTheLogAtTheirLevel) {
  Start(true, false);
  Answer("ok");
  const int32_t infos = KDI_LogLevelCount(KD_LOG_INFO);  // "Logging started on ..."
  KDI_Popup(KD_POPUP_NOTICE, "a notice");
  KDI_Popup(KD_POPUP_WARNING, "a warning");
  KDI_Popup(KD_POPUP_ERROR_YES_NO, "a question");
  KD_PrintPopup(KD_LOG_ERROR, "a developer error");
  EXPECT_EQ(Texts(), (std::vector<std::string>{"a notice", "a warning", "a question", "[POPUP] a developer error"}));
  EXPECT_EQ(KDI_LogLevelCount(KD_LOG_INFO), infos + 1);
  EXPECT_EQ(KDI_LogLevelCount(KD_LOG_WARNING), 1);
  EXPECT_EQ(KDI_LogLevelCount(KD_LOG_ERROR), 2);
}

// A warning whose count changes every frame is shown once and logged at most once a second.
TEST_F(PopupPrint, RepeatingWarningShowsOnceAndLogsSparingly) {
  Start(true, false);
  g_core.ready = 1;
  for (int depth = 1; depth <= 30; ++depth)
    KDI_PrintPopupRepeating("stack", KD_LOG_WARNING, "%d more pushes than pops.", depth);
  KDI_PrintPopupRepeating("another", KD_LOG_WARNING, "a different warning");
  g_core.ready = 0;
  EXPECT_EQ(Popups().size(), 2u);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"[POPUP] 1 more pushes than pops.", "[POPUP] a different warning"}));
}

TEST_F(PopupPrint, WorkerPopupsWaitForTheMainThread) {
  // What the workers of earlier tests queued (missing sounds loaded on threads) is not this test's.
  _putenv("KALDE_TEST_POPUP_LOG=");
  KDI_ShowPendingPopups();
  _putenv(("KALDE_TEST_POPUP_LOG=" + folder_.PathOf("popups.txt")).c_str());
  Start(true, false);
  int worker_result = 0, direct_result = 0;
  std::thread worker([&] {
    worker_result = KD_PrintPopup(KD_LOG_WARNING, "asked by a worker");
    direct_result = KDI_Popup(KD_POPUP_ERROR, "direct popup from a worker");
  });
  worker.join();
  EXPECT_EQ(worker_result, 4);
  EXPECT_EQ(direct_result, 4);  // logged instead of shown
  EXPECT_TRUE(Popups().empty());
  EXPECT_EQ(Texts().back(), "direct popup from a worker");
  KDI_ShowPendingPopups();
  auto popups = Popups();
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0], "KALDE Warning\tasked by a worker\t1");
  KDI_ShowPendingPopups();
  EXPECT_EQ(Popups().size(), 1u);
}

// With NON_BLOCKING_POPUPS a running game shows popups from a "Popup" thread and goes on at once.
TEST_F(PopupPrint, NonBlockingPopupsRunOnTheirOwnThread) {
  char features[] = "SHOW_FPS,NON_BLOCKING_POPUPS";
  g_core.features = features;
  g_core.ready = 1;
  int result = KDI_Popup(KD_POPUP_WARNING, "shown by a thread");
  EXPECT_EQ(KDI_WaitForThreads(100, 20), 0);
  // Before the engine is up every popup blocks.
  g_core.ready = 0;
  int blocking = KDI_Popup(KD_POPUP_WARNING, "shown at once");
  g_core.features = nullptr;
  EXPECT_EQ(result, 1);
  EXPECT_EQ(blocking, 4);
  EXPECT_EQ(Popups(), (std::vector<std::string>{"FsTest Warning\tshown by a thread\t1", "KALDE Warning\tshown at once\t1"}));
}

// Cancel in a warning or error ends the process at once with -1 (255 as a shell sees it). The
// death test's child answers Cancel; the parent never sees a popup.
TEST(PopupCancel, EndsTheProcessWithMinusOne) {
  auto cancel = [](int type) {
    g_core.main_thread = GetCurrentThreadId();
    _putenv("KALDE_TEST_POPUP_LOG=");
    _putenv("KALDE_TEST_POPUP_ANSWER=cancel");
    KDI_Popup(type, "cancel me");
    _putenv("KALDE_TEST_POPUP_ANSWER=ok");
  };
  EXPECT_EXIT(cancel(KD_POPUP_WARNING), ::testing::ExitedWithCode(-1), "");
  EXPECT_EXIT(cancel(KD_POPUP_ERROR_YES_NO), ::testing::ExitedWithCode(-1), "");
  EXPECT_EXIT({ cancel(KD_POPUP_NOTICE); exit(3); }, ::testing::ExitedWithCode(3), "");
}
