// The developer console driven by input events as the window delivers them: the toggle, line
// editing, history browsing, submitting commands, scrolling, paste and copy, and the filter.
#include <string>
#include <vector>

#include "data/extension_calls.h"
#include "draw_test_support.h"
#include "log/console.h"
#include "platform/events.h"
#include "platform/input_state.h"

namespace {

// Posted as the unsigned code 167. SetUp stores the same byte as a signed value in
// console_toggle_key: 167 - 256 = -89.
constexpr int kToggle = 0xA7;
constexpr int kPageUp = 33, kPageDown = 34, kEnd = 35, kHome = 36, kLeft = 37, kUp = 38, kRight = 39;
constexpr int kControl = 17, kKeyC = 67, kKeyV = 86;

// Receive is a plain function without a context argument, so what it records has to live in
// statics. They outlast a single test, which is why SetUp empties both lists.
std::vector<ProgramEvent>& Received() {
  static std::vector<ProgramEvent> events;
  return events;
}

std::vector<std::string>& Commands() {
  static std::vector<std::string> commands;
  return commands;
}

// The command text is copied into a std::string during the callback, so the checks do not depend
// on how long the event's pointer stays valid.
int32_t Receive(ProgramEvent event) {
  Received().push_back(event);
  if (event.type == KD_EVENT_CONSOLE_COMMAND) Commands().push_back(static_cast<const char*>(event.ptr.args[0]));
  return 0;
}

class ConsoleTest : public kalde_draw_test::DrawTest {
 protected:
  // The base class runs first because program_ is its member. The console is reset last, so the
  // test begins with it hidden and with an empty line.
  void SetUp() override {
    DrawTest::SetUp();
    saved_render_parameters_ = g_render_parameters;
    g_render_parameters = program_.parameters;
    g_core.console_toggle_key = -89;  // the default: 0xA7
    program_.OnEvent = Receive;
    Received().clear();
    Commands().clear();
    KDI_ConsoleReset();
  }
  void TearDown() override {
    KDI_ConsoleReset();
    g_render_parameters = saved_render_parameters_;
    DrawTest::TearDown();
  }

  // Characters go through unsigned char because '\xE9' is negative where char is signed; the cast
  // posts it as 233. Backspace and return are sent this way too, as the characters \b and \r, not
  // as key events.
  static void Type(const std::string& text) {
    for (char c : text) KDI_PostCharEvent(static_cast<unsigned char>(c));
  }
  // The key-up leaves the key released, so a second Press of the same key counts as a new press.
  static void Press(int key) {
    KDI_PostKeyEvent(KD_EVENT_KEY_DOWN, key);
    KDI_PostKeyEvent(KD_EVENT_KEY_UP, key);
  }
  // The character toggles, so this works from the hidden state only; on a shown console it would
  // hide it and fail. The assertion ends this helper, not the test that called it.
  static void Show() {
    KDI_PostCharEvent(kToggle);
    ASSERT_TRUE(KDI_ConsoleShown());
  }
  // Character events the program saw.
  static std::string CharactersReceived() {
    std::string text;
    for (const ProgramEvent& event : Received())
      if (event.type == KD_EVENT_CHARACTER) text += static_cast<char>(event.input.index);
    return text;
  }

  ProgramParameters saved_render_parameters_{};
};

// One step of a case: characters to type, or a key to press (0 for none).
struct Step {
  // Within a step the text is typed first and the key pressed afterwards.
  const char* text;
  int key;
};

// The expected line and cursor are those after the last step.
struct EditCase {
  const char* name;
  std::vector<Step> steps;
  const char* line;
  int cursor;
};

TEST_F(ConsoleTest, EditingKeysAndHistory) {
  // First case traced: "abc" and backspace give "ab", Home moves to 0, X gives "Xab" with the
  // cursor at 1. End goes to 3, two Lefts to 1, Y gives "XYab" with the cursor at 2, and Right
  // ends at 3. In the last case Up replaces "ed" with "one", which is submitted; had "ed" been
  // kept in the history, the second Up afterwards would show it.
  const std::vector<EditCase> cases = {
      {"backspace, home, end, left, right",
       {{"abc\b", kHome}, {"X", kEnd}, {"", kLeft}, {"", kLeft}, {"Y", kRight}},
       "XYab",
       3},
      {"left stops at 0, right at the end", {{"ab", kHome}, {"", kLeft}, {"", kEnd}, {"", kRight}}, "ab", 2},
      {"backspace at 0 deletes nothing", {{"ab", kHome}, {"\b", 0}}, "ab", 0},
      {"codes 128 to 255 and control codes are not typed", {{"a\xE9\x01\x7F", 0}}, "a\x7F", 2},
      {"up on an empty history does nothing", {{"ed", kUp}}, "ed", 2},
      {"up, up reaches the older entry",
       {{"one", 0}, {"\r", 0}, {"two", 0}, {"\r", 0}, {"ed", kUp}, {"", kUp}},
       "one",
       3},
      {"up cycles through two entries and the edited line",
       {{"one", 0}, {"\r", 0}, {"two", 0}, {"\r", 0}, {"ed", kUp}, {"", kUp}, {"", kUp}},
       "ed",
       2},
      {"a fourth up starts again at the newest",
       {{"one", 0}, {"\r", 0}, {"two", 0}, {"\r", 0}, {"ed", kUp}, {"", kUp}, {"", kUp}, {"", kUp}},
       "two",
       3},
      {"a line submitted while browsing drops the edited line from the history",
       {{"one", 0}, {"\r", 0}, {"ed", kUp}, {"\r", kUp}, {"", kUp}},
       "one",
       3},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous case left the console shown with its own line and history. Without the reset,
    // Show would hide the console and history entries would leak into the next case.
    KDI_ConsoleReset();
    Show();
    for (const Step& step : c.steps) {
      Type(step.text);
      if (step.key) Press(step.key);
    }
    EXPECT_EQ(std::string(KDI_ConsoleInputLine()), c.line);
    EXPECT_EQ(KDI_ConsoleCursor(), c.cursor);
  }
  // Received is not cleared between the cases, so this one check covers all of them, their toggle
  // characters included.
  EXPECT_EQ(CharactersReceived(), "") << "the console takes every character while it is shown";
}

TEST_F(ConsoleTest, ToggleIsTakenOutOfTheEventStream) {
  Type("a");
  Show();
  EXPECT_TRUE(program_.parameters.console_visible);
  Type("b");
  KDI_PostCharEvent(kToggle);
  EXPECT_FALSE(KDI_ConsoleShown());
  EXPECT_FALSE(program_.parameters.console_visible);
  // Hiding the console keeps the line being edited.
  EXPECT_EQ(std::string(KDI_ConsoleInputLine()), "b") << "the toggle character is never typed";
  Type("c");
  // The a and the c were typed while the console was hidden; the b in between went into its line.
  EXPECT_EQ(CharactersReceived(), "ac");

  // Without the console in the configuration the log is inactive: the character still never
  // reaches the program, and the console stays hidden.
  Start(false);
  Received().clear();
  KDI_PostCharEvent(kToggle);
  EXPECT_FALSE(KDI_ConsoleShown());
  EXPECT_FALSE(program_.parameters.console_visible);
  Type("d");
  EXPECT_EQ(CharactersReceived(), "d");
}

TEST_F(ConsoleTest, WhileShownInputGoesToTheConsoleAndWindowEventsToTheProgram) {
  Show();
  KDI_PostKeyEvent(KD_EVENT_KEY_DOWN, 65);
  KDI_PostButtonEvent(KD_EVENT_BUTTON_DOWN, 0, KD_CODE_MOUSE_BUTTON_LEFT, 5, 5);
  KDI_PostWheelEvent(KD_EVENT_WHEEL, 0, 120, 5, 5);
  KDI_PostActivationEvent(false);
  KDI_SendRedrawTarget(nullptr);
  // Five events were posted and the key, button and wheel events are held back. The size is
  // asserted because the next lines index into the list.
  ASSERT_EQ(Received().size(), 2u);
  EXPECT_EQ(Received()[0].type, KD_EVENT_ACTIVATION);
  EXPECT_EQ(Received()[1].type, KD_EVENT_REDRAW_TARGET);
  // No key-up was posted, so the key still has the state of a fresh press.
  EXPECT_EQ(g_core.keys[65], 3) << "key states still follow the keyboard";
}

TEST_F(ConsoleTest, FullLineAcceptsNothingMoreAndIsSubmittedWhole) {
  Show();
  std::string full(kKdConsoleLineMax, 'x');
  Type(full + "yz");
  EXPECT_EQ(std::string(KDI_ConsoleInputLine()), full);
  Press(kHome);
  // An insertion at the front must be refused as well; it may not push the last character out.
  Type("A");
  EXPECT_EQ(std::string(KDI_ConsoleInputLine()), full);
  // Pasting is a separate way into the line and has to respect the same limit.
  KD_ExtensionCall("Clipboard_SetText", "pasted");
  KDI_PostKeyEvent(KD_EVENT_KEY_DOWN, kControl);
  Press(kKeyV);
  KDI_PostKeyEvent(KD_EVENT_KEY_UP, kControl);
  EXPECT_EQ(std::string(KDI_ConsoleInputLine()), full);

  Type("\r");
  ASSERT_EQ(Commands().size(), 1u);
  EXPECT_EQ(Commands()[0], full);
  EXPECT_EQ(Texts().back(), full + "\n");
}

TEST_F(ConsoleTest, ReturnLogsTheLineAndSendsTheCommand) {
  Show();
  Type("spawn 3\r");
  ASSERT_EQ(Commands(), std::vector<std::string>{"spawn 3"});
  const LogLine* logged = KDI_LogLineAt(KDI_LogLineCount() - 1);
  EXPECT_STREQ(logged->text, "spawn 3\n");
  EXPECT_EQ(logged->level, KD_LOG_INFO);
  EXPECT_EQ(std::string(KDI_ConsoleInputLine()), "");
  EXPECT_EQ(KDI_ConsoleCursor(), 0);
  // The characters themselves went to the console only.
  ASSERT_EQ(Received().size(), 1u);
  EXPECT_EQ(Received()[0].type, KD_EVENT_CONSOLE_COMMAND);
}

TEST_F(ConsoleTest, ScrollingStopsAtTheOldestAndTheNewestLine) {
  for (int i = 0; i < 100; ++i) KD_Print("line %d", i);
  Show();
  for (int i = 0; i < 40; ++i) Press(kPageUp);
  // The offset counts lines up from the newest, so its maximum is the line count less what fits on
  // screen: 101 lines with 30 visible would give 71.
  int32_t most = KDI_LogLineCount() - KDI_ConsoleVisibleLineCount();
  // Page Down moves by 4. With a smaller maximum the check below could not tell that step from
  // stopping at 0.
  ASSERT_GT(most, 4);
  EXPECT_EQ(KDI_ConsoleScrollOffset(), most);
  Press(kPageDown);
  EXPECT_EQ(KDI_ConsoleScrollOffset(), most - 4);
  for (int i = 0; i < 40; ++i) Press(kPageDown);
  EXPECT_EQ(KDI_ConsoleScrollOffset(), 0);
  // A wheel delta of 240 is two notches of 120, one line each.
  KDI_PostWheelEvent(KD_EVENT_WHEEL, 0, 240, 0, 0);
  EXPECT_EQ(KDI_ConsoleScrollOffset(), 2);

  // Dragging on the scroll bar: the top of the text area is the oldest line, its bottom the newest.
  KDI_ConsoleAdvance(1.0f);
  // The drag is read from the key states while the console is drawn, so each new mouse position
  // needs a KDI_DrawConsole before the offset is checked.
  KD_SetKey(KD_CODE_MOUSE_BUTTON_LEFT, KD_KEY_STATE_HELD);
  KD_SetKey(KD_CODE_MOUSE_X, 630);
  KD_SetKey(KD_CODE_MOUSE_Y, 0);
  KDI_DrawConsole();
  EXPECT_EQ(KDI_ConsoleScrollOffset(), most);
  KD_SetKey(KD_CODE_MOUSE_Y, 479);
  KDI_DrawConsole();
  EXPECT_EQ(KDI_ConsoleScrollOffset(), 0);
  // The offset is 0 here, and Y 0 on the bar would set it to the maximum, so an unchanged 0 shows
  // that the drag was ignored.
  KD_SetKey(KD_CODE_MOUSE_X, 500);  // left of the bar: no drag
  KD_SetKey(KD_CODE_MOUSE_Y, 0);
  KDI_DrawConsole();
  EXPECT_EQ(KDI_ConsoleScrollOffset(), 0);
  KD_SetKey(KD_CODE_MOUSE_BUTTON_LEFT, 0);

  // With a filter only the matching lines count: nothing to scroll when they all fit.
  Type("line 9");
  Press(kPageUp);
  EXPECT_EQ(KDI_ConsoleScrollOffset(), 0);
}

TEST_F(ConsoleTest, PasteOncePerControlPressAndCopyTheWholeLog) {
  Show();
  KD_ExtensionCall("Clipboard_SetText", "go\r\n");
  KDI_PostKeyEvent(KD_EVENT_KEY_DOWN, kControl);
  Press(kKeyV);
  Press(kKeyV);
  KDI_PostKeyEvent(KD_EVENT_KEY_UP, kControl);
  EXPECT_EQ(std::string(KDI_ConsoleInputLine()), "go") << "line ends of the clipboard text are left out";
  // Releasing and pressing Control again allows the next paste, which is inserted at the cursor
  // behind the first "go".
  KDI_PostKeyEvent(KD_EVENT_KEY_DOWN, kControl);
  Press(kKeyV);
  EXPECT_EQ(std::string(KDI_ConsoleInputLine()), "gogo");

  // Control is still down from the paste, so a paste must not block a copy in the same press.
  Press(kKeyC);
  KDI_PostKeyEvent(KD_EVENT_KEY_UP, kControl);
  std::string joined;
  // The whole log is expected even though the input line, and with it the filter, reads "gogo".
  for (int32_t i = 0; i < KDI_LogLineCount(); ++i) joined += KDI_LogLineAt(i)->text;
  ASSERT_GT(joined.size(), 0u);
  // The clipboard answer is cut at 1023 characters: compare what fits.
  std::string clipboard = KD_ExtensionCall("Clipboard_GetText", nullptr);
  if (joined.size() < 1023) {
    EXPECT_EQ(clipboard, joined);
  }
}

TEST_F(ConsoleTest, FilterCountsAndHighlightsMatchingLines) {
  KD_Print("texture atlas full\n");
  KD_Print("sound missing\n");
  KD_Print("tex tex\n");
  {
    // Holding the print mutex keeps other threads from adding lines between the two sides of the
    // last comparison.
    EngineMutexScope lock(KD_MUTEX_PRINT);
    // Lines are counted, not occurrences: "tex tex" adds one, and "texture atlas full" the other.
    EXPECT_EQ(KDI_ConsoleMatchingLineCount("tex"), 2);
    EXPECT_EQ(KDI_ConsoleMatchingLineCount("Tex"), 0) << "the filter is case-sensitive";
    EXPECT_EQ(KDI_ConsoleMatchingLineCount(""), KDI_LogLineCount());
  }
  EXPECT_EQ(KDI_ConsoleHighlight("tex tex\n", "tex"), "|#1199ff|tex|#ffffff| |#1199ff|tex|#ffffff|\n");
  EXPECT_EQ(KDI_ConsoleHighlight("no match", "tex"), "no match");
  EXPECT_EQ(KDI_ConsoleHighlight("plain", ""), "plain");
  // Codes inside logged text are shown, never acted on (an inline picture could name a download).
  EXPECT_EQ(KDI_ConsoleHighlight("a|i'http://x/p'|tex", "tex"),
            "a||i'http://x/p'||"
            "|#1199ff|tex|#ffffff|");
  // The matched bar is itself doubled inside the colour codes, hence four in a row: one closing
  // the first code, two for the bar, one opening the second.
  EXPECT_EQ(KDI_ConsoleHighlight("x|y", "|"), "x|#1199ff||||#ffffff|y");
  // One character over the limit. Wrapping every t in two 9-character codes would turn the 513
  // characters into 513 * 19 = 9747.
  std::string long_line(513, 't');
  EXPECT_EQ(KDI_ConsoleHighlight(long_line.c_str(), "t"), long_line) << "lines over 512 characters stay plain";
}

}  // namespace
