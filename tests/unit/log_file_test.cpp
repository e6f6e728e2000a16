// The log file: numbering, banner, line forms, levels, the in-memory store and the summary.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "log_test_support.h"

using kalde_log_test::LogTest;

// Numbers are tried upwards from 1, so a gap is filled before the sequence grows: with 1 and 3
// present the answer is 2.
TEST(LogNumbering, LowestFreeNumberAndTheLastSlot) {
  struct Existing {
    std::vector<int> numbers;
    int expected;
  } cases[] = {{{}, 1}, {{1, 2, 3}, 4}, {{1, 3}, 2}, {{2}, 1}};
  for (const Existing& c : cases) {
    // A lambda without captures converts to a plain function pointer, so the set of numbers
    // travels through the void* context. The const_cast is harmless because the callback just
    // reads it.
    auto exists = [](int number, void* context) {
      for (int n : static_cast<Existing*>(context)->numbers)
        if (n == number) return true;
      return false;
    };
    EXPECT_EQ(KDI_ChooseLogFileNumber(exists, const_cast<Existing*>(&c)), c.expected);
  }
  // When 1 to 9998 all exist, 9999 is taken (and overwritten).
  int asked = 0;
  // The comma expression counts the question and then answers true, so that every number asked
  // about seems taken.
  EXPECT_EQ(KDI_ChooseLogFileNumber([](int, void* count) { return ++*static_cast<int*>(count), true; }, &asked), 9999);
  // The last slot is used without asking whether it exists.
  EXPECT_EQ(asked, 9998);
}

TEST_F(LogTest, EachRunTakesTheLowestFreeFileAndWritesTheBanner) {
  ASSERT_TRUE(folder_.WriteFile("user/logs/kalde-0001.log", "old"));
  ASSERT_TRUE(folder_.WriteFile("user/logs/kalde-0003.log", "old"));
  Start();
  EXPECT_STREQ(KDI_LogPath(), "user://logs/kalde-0002.log");
  KD_Print("hello");
  std::string content = LogFile(2);
  // rfind with position 0 can match at the very start only, so this is a starts-with check.
  EXPECT_EQ(content.rfind("Ambrel KD (API 1211 + core 2961)\n--------------------------------\n", 0), 0u) << content;
  EXPECT_TRUE(std::regex_search(content, std::regex("\n0001: \\[\\d\\d:\\d\\d\\.\\d\\d\\] Logging started on "
                                                    "\\d{4}-\\d\\d-\\d\\d\\.\n0002: \\[\\d\\d:\\d\\d\\.\\d\\d\\] hello\n$")))
      << content;
  EXPECT_EQ(LogFile(1), "old");
  // The file written by the first run now counts as existing too: 1, 2 and 3 are taken, which
  // leaves 4.
  KDI_LogRelease();
  Start();
  EXPECT_STREQ(KDI_LogPath(), "user://logs/kalde-0004.log");
}

TEST_F(LogTest, LineEndsAndMultiLineTexts) {
  Start();
  KD_Print("a\nb\n");
  KD_Print("c\n");
  KD_Print("\n\nx");
  KD_Print("%s", "");
  // A text of several lines is split and its parts lose their line ends, while the single line
  // "c\n" is stored as given. Empty lines and an empty text store nothing.
  EXPECT_EQ(Texts(), (std::vector<std::string>{"a", "b", "c\n", "x"}));
  // The first entry is the "Logging started" line, which contains the date, so it is taken from
  // the file itself instead of being spelled out.
  EXPECT_EQ(FileTexts(), (std::vector<std::string>{FileTexts()[0], "a", "b", "c", "x"}));
}

// Long multi-line texts are written line by line, and a line cut at the file's line limit
// keeps its line end, so the next line starts on its own.
TEST_F(LogTest, LongTextsStayWhole) {
  Start();
  std::string block;
  for (int i = 0; i < 40; ++i) block += "line " + std::to_string(i) + " of a long dump\n";
  // The block is 910 characters long: 10 lines of 22 and 30 of 23, line ends included.
  ASSERT_GE(block.size(), 256u);
  KD_Print("%s", block.c_str());
  EXPECT_EQ(Texts().size(), 40u);
  std::string huge(2000, 'h');
  KD_Print("%s\n", huge.c_str());
  KD_Print("after");
  std::vector<std::string> file = FileTexts();
  ASSERT_EQ(file.size(), 43u);
  EXPECT_EQ(file[40], "line 39 of a long dump");
  // A file line holds 1023 characters, of which the sequence and time ("0001: [..:..:..] ") take
  // 17. That leaves 1006 for the text.
  EXPECT_EQ(file[41], std::string(1023 - 17, 'h'));
  EXPECT_EQ(file[42], "after");
}

TEST_F(LogTest, LevelsCountsAndVerboseLevel) {
  Start(true, false);
  KD_PrintEx(KD_LOG_WARNING, "w");
  // Level 9 is stored and counted as an error, whereas level 5 below keeps its own number and
  // counter.
  KD_PrintEx(9, "nine");
  EXPECT_EQ(KD_PrintEx(-1, "below everything"), 0);
  KD_PrintEx(5, "five");
  EXPECT_EQ(KDI_LogLevelCount(KD_LOG_ERROR), 1);
  EXPECT_EQ(KDI_LogLevelCount(KD_LOG_WARNING), 1);
  EXPECT_EQ(KDI_LogLevelCount(5), 1);
  // "nine" and "five" are neighbours in the store, so the print at level -1 between them left no
  // line behind.
  int32_t last = KDI_LogLineCount() - 1;
  EXPECT_STREQ(KDI_LogLineAt(last - 1)->text, "nine");
  EXPECT_EQ(KDI_LogLineAt(last - 1)->level, KD_LOG_ERROR);
  EXPECT_EQ(KDI_LogLineAt(last)->level, 5);
  EXPECT_STREQ(KDI_LogLineAt(last)->threadName, "MAIN");
  EXPECT_EQ(KD_Print("%s", "abc"), 3);
  EXPECT_EQ(KD_Print("%s", std::string(5000, 'x').c_str()), -1);  // cut at the format buffer
  // The format buffer holds 4095 characters and the terminator. The cut text is still stored,
  // although the call returned -1.
  EXPECT_EQ(strlen(KDI_LogLineAt(KDI_LogLineCount() - 1)->text), 4095u);

  KDI_LogRelease();
  Start(true, false, KD_LOG_WARNING);
  // The baseline is taken after the restart, so the check does not depend on what starting the log
  // itself counts.
  int infos = KDI_LogLevelCount(KD_LOG_INFO);
  EXPECT_EQ(KD_Print("quiet"), 0);
  EXPECT_EQ(KDI_LogLevelCount(KD_LOG_INFO), infos);
  KD_PrintEx(KD_LOG_ERROR, "loud");
  EXPECT_EQ(Texts().back(), "loud");
}

TEST_F(LogTest, ConsoleAndLoggingSwitches) {
  Start(false, true);
  KD_Print("nowhere");
  // Without the console the logging switch has no effect: nothing is stored, counted or written.
  EXPECT_FALSE(KDI_LogIsActive());
  EXPECT_EQ(KDI_LogLineCount(), 0);
  EXPECT_EQ(KDI_LogLevelCount(KD_LOG_INFO), 0);
  EXPECT_FALSE(folder_.Exists("user/logs/kalde-0001.log"));
  KDI_LogRelease();
  Start(true, false);
  KD_Print("memory only");
  EXPECT_EQ(Texts(), (std::vector<std::string>{"memory only"}));
  // With logging off the store works alone; the path stays empty and no file is created.
  EXPECT_STREQ(KDI_LogPath(), "");
  EXPECT_FALSE(folder_.Exists("user/logs/kalde-0001.log"));
}

// Configuration and pre-initialisation report before the log starts; their lines are kept.
TEST_F(LogTest, LinesBeforeTheStartAreKept) {
  KD_PrintEx(KD_LOG_WARNING, "reading prog.xml");
  KD_Print("two\nlines");
  Start();
  std::vector<std::string> file = FileTexts();
  ASSERT_EQ(file.size(), 4u);
  EXPECT_EQ(file[0], "reading prog.xml");
  // Held texts are split into lines in the same way as those printed after the start.
  EXPECT_EQ(file[1], "two");
  EXPECT_EQ(file[2], "lines");
  // The started line comes after the held lines, so the file keeps the order of reporting.
  EXPECT_EQ(file[3].rfind("Logging started on ", 0), 0u);
  EXPECT_EQ(KDI_LogLevelCount(KD_LOG_WARNING), 1);
}

// Held lines below the configured level are dropped uncounted, as lines reported later are.
TEST_F(LogTest, HeldLinesBelowTheVerboseLevelAreNotCounted) {
  KD_Print("info before the start");
  KD_PrintEx(KD_LOG_WARNING, "warning before the start");
  KD_PrintEx(KD_LOG_ERROR, "error before the start");
  KD_PrintEx(9, "odd level before the start");
  Start(true, true, KD_LOG_ERROR);
  EXPECT_EQ(KDI_LogLevelCount(KD_LOG_INFO), 0);
  EXPECT_EQ(KDI_LogLevelCount(KD_LOG_WARNING), 0);
  EXPECT_EQ(KDI_LogLevelCount(KD_LOG_ERROR), 2);  // the odd level counts as an error
  // The "Logging started" line is missing here because it is an info line and falls below the
  // configured level as well.
  EXPECT_EQ(FileTexts(), (std::vector<std::string>{"error before the start", "odd level before the start"}));
}

TEST_F(LogTest, StoreKeepsTheNewestLinesBehindAMarker) {
  Start(true, false);
  int32_t first = KDI_LogLineAt(0)->sequence;  // "Logging started" is line 1
  ASSERT_EQ(first, 1);
  // With the started line as number 1 this makes 8193 lines, one more than the store holds.
  for (int i = 2; i <= 8193; ++i) KD_Print("%d", i);
  ASSERT_EQ(KDI_LogLineCount(), kKdLogLineLimit);
  EXPECT_STREQ(KDI_LogLineAt(0)->text, "...");
  EXPECT_EQ(KDI_LogLineAt(0)->sequence, 0);
  EXPECT_EQ(KDI_LogLineAt(0)->level, KD_LOG_SYSTEM);
  EXPECT_EQ(KDI_LogLineAt(0)->threadName, nullptr);
  EXPECT_EQ(KDI_LogLineAt(1)->sequence, 3);
  EXPECT_EQ(KDI_LogLineAt(kKdLogLineLimit - 1)->sequence, 8193);
  KD_Print("8194");
  EXPECT_EQ(KDI_LogLineCount(), kKdLogLineLimit);
  EXPECT_EQ(KDI_LogLineAt(1)->sequence, 4);
}

namespace {

void LogFromWorker(void*) { KD_Print("from the loader"); }

}  // namespace

TEST_F(LogTest, NamedWorkerLinesCarryTheirName) {
  Start();
  ASSERT_NE(KD_CreateThread("Loader", LogFromWorker, nullptr, 0), -1);
  // Waiting for the worker before printing from the main thread fixes the order of the two lines.
  EXPECT_EQ(KDI_WaitForThreads(100, 20), 0);
  KD_Print("from main");
  std::vector<std::string> file = FileTexts();
  ASSERT_EQ(file.size(), 3u);
  // The file carries the name inside the line, while the store keeps it apart in threadName.
  EXPECT_EQ(file[1], "[Loader]> from the loader");
  EXPECT_EQ(file[2], "from main");
  EXPECT_STREQ(KDI_LogLineAt(1)->threadName, "Loader");
}

TEST_F(LogTest, SummaryCountsAndOpenFiles) {
  Start();
  KD_PrintEx(KD_LOG_ERROR, "e");
  KD_PrintEx(KD_LOG_WARNING, "w1");
  KD_PrintEx(KD_LOG_WARNING, "w2");
  WriteRes("open.txt", "x");
  // Kept open across the summary so that it has one file to report, and closed right after.
  FileHandle* left_open = KD_OpenFile("res://open.txt", "r");
  KDI_LogSummary();
  KD_CloseFile(left_open);
  std::vector<std::string> texts = Texts();
  ASSERT_GE(texts.size(), 2u);
  // The infos are "Logging started" and nothing else before the summary line itself.
  EXPECT_EQ(texts[texts.size() - 2], "KALDE log: 1 errors, 2 warnings, 1 infos.\n");
  EXPECT_EQ(texts.back(), "1 files left open..\n");
  KDI_LogRelease();
  EXPECT_FALSE(KDI_LogIsActive());
  EXPECT_EQ(KDI_LogLineCount(), 0);
}
