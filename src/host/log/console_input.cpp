// The console's event handling: the toggle, line editing, history browsing, clipboard paste and
// copy, scrolling, and the command event sent for each submitted line.
#include <stdio.h>
#include <string.h>

#include "core/engine.h"
#include "data/extension_calls.h"
#include "log/console_state.h"
#include "log/log.h"
#include "platform/events.h"

namespace {

constexpr int32_t kVirtualKeyControl = 17;
constexpr int32_t kLinesPerPage = 4;
constexpr int32_t kWheelStep = 120;

// These are key codes, not characters: the letter keys carry the code of their capital letter.
enum VirtualKey {
  kKeyPageUp = 33,
  kKeyPageDown = 34,
  kKeyEnd = 35,
  kKeyHome = 36,
  kKeyLeft = 37,
  kKeyUp = 38,
  kKeyRight = 39,
  kKeyDown = 40,
  kKeyC = 67,
  kKeyV = 86
};

int32_t LineLength(const ConsoleState& console) { return static_cast<int32_t>(strlen(console.line)); }

bool IsInputEvent(int32_t type) {
  switch (type) {
    case KD_EVENT_CHARACTER:
    case KD_EVENT_POINTER_MOVED:
    case KD_EVENT_WHEEL:
    case KD_EVENT_BUTTON_UP:
    case KD_EVENT_BUTTON_DOWN:
    case KD_EVENT_KEY_DOWN:
    case KD_EVENT_KEY_UP:
      return true;
    default:
      return false;
  }
}

// Replaces the whole line, cutting it to 511 characters, and leaves the cursor at its end.
void SetLine(ConsoleState& console, const std::string& text) {
  size_t length = text.size() < static_cast<size_t>(kKdConsoleLineMax) ? text.size() : kKdConsoleLineMax;
  memcpy(console.line, text.data(), length);
  console.line[length] = '\0';
  console.cursor = static_cast<int32_t>(length);
}

// False when the line is full: it never holds more than 511 characters.
bool Insert(ConsoleState& console, char c) {
  int32_t length = LineLength(console);
  if (length >= kKdConsoleLineMax) return false;
  // A cursor past the end would make the length of the move below negative.
  if (console.cursor > length) console.cursor = length;
  // The extra byte carries the terminator along. Inserting 'b' into "ac" at cursor 1 moves two
  // bytes, "c" and the terminator, and leaves the cursor at 2.
  memmove(console.line + console.cursor + 1, console.line + console.cursor,
          static_cast<size_t>(length - console.cursor + 1));
  console.line[console.cursor++] = c;
  return true;
}

void Backspace(ConsoleState& console) {
  if (console.cursor <= 0) return;
  int32_t length = LineLength(console);
  // Closes the gap from the right, terminator included, so the line stays terminated.
  memmove(console.line + console.cursor - 1, console.line + console.cursor,
          static_cast<size_t>(length - console.cursor + 1));
  --console.cursor;
}

void Submit(ConsoleState& console) {
  {
    // Logged with its line end, as a typed line would be; the buffer is one byte larger than the
    // edit line, so a full line keeps its end.
    char logged[kKdConsoleLineSize + 1];
    snprintf(logged, sizeof logged, "%s\n", console.line);
    // The lock ends with this block, before the command is dispatched, so the program's handler
    // does not run under it.
    EngineMutexScope lock(KD_MUTEX_PRINT);
    KDI_LogAppendLine(KD_LOG_INFO, logged);
  }
  if (console.browsing) {
    console.history.pop_back();  // the line that was being edited when browsing began
    console.browsing = false;
  }
  console.history.emplace_back(console.line);
  // One past the newest entry: the next step back begins with the line just submitted, and a step
  // forward does nothing.
  console.history_index = static_cast<int32_t>(console.history.size());
  // The program may send events or change the console from its handler: it gets its own copy.
  char command[kKdConsoleLineSize];
  memcpy(command, console.line, sizeof command);
  // Cleared before the dispatch, so that whatever the handler does to the console is not wiped out
  // afterwards.
  console.line[0] = '\0';
  console.cursor = 0;
  ProgramEvent event = KDI_MakeEvent(KD_EVENT_CONSOLE_COMMAND);
  event.ptr.args[0] = command;
  KDI_DispatchEvent(event);
}

// history_index names the entry that the next press shows, not the one on screen. With A and B
// stored and the index at 2, the first press saves the unfinished line as entry 2, shows B and
// sets the index to 0; the second shows A and wraps the index to 2; the third brings the
// unfinished line back.
void HistoryBack(ConsoleState& console) {
  if (console.history.empty()) return;
  if (!console.browsing) {
    console.history.emplace_back(console.line);
    console.browsing = true;
    if (console.history_index > 0) --console.history_index;
  }
  int32_t count = static_cast<int32_t>(console.history.size());
  if (console.history_index >= count) console.history_index = count - 1;
  SetLine(console, console.history[static_cast<size_t>(console.history_index)]);
  console.history_index = console.history_index == 0 ? count - 1 : console.history_index - 1;
}

void HistoryForward(ConsoleState& console) {
  int32_t count = static_cast<int32_t>(console.history.size());
  // Right after a submit the index equals the count, so there is nothing to step forward to. The
  // same check covers an empty history.
  if (console.history_index < 0 || console.history_index >= count) return;
  SetLine(console, console.history[static_cast<size_t>(console.history_index)]);
  console.history_index = console.history_index + 1 >= count ? 0 : console.history_index + 1;
}

// Control characters of the clipboard text (line ends, tabs) would break the line apart when it
// is logged; they are left out like typed ones.
void Paste(ConsoleState& console) {
  const char* text = KD_ExtensionCall("Clipboard_GetText", nullptr);
  if (!text) return;
  for (const char* c = text; *c; ++c) {
    // Without the cast, bytes from 128 up could be negative where char is signed, and would be
    // dropped as control characters.
    if (static_cast<unsigned char>(*c) < 32) continue;
    // A full line ends the paste; the characters that fitted stay.
    if (!Insert(console, *c)) break;
  }
}

void CopyLog() {
  std::string joined;
  {
    // Copies every stored line, whatever the filter. The lock covers only the joining and is
    // released before the clipboard call.
    EngineMutexScope lock(KD_MUTEX_PRINT);
    for (int32_t i = 0; i < KDI_LogLineCount(); ++i) joined += KDI_LogLineAt(i)->text;
  }
  KD_ExtensionCall("Clipboard_SetText", joined.c_str());
}

// Positive counts move towards older lines. The offset may leave its range for a moment and is
// clamped at the end against the lines that match the typed text.
void Scroll(ConsoleState& console, int32_t lines) {
  console.scroll_offset += lines;
  int32_t matching;
  {
    EngineMutexScope lock(KD_MUTEX_PRINT);
    matching = KDI_ConsoleMatchingLineCount(console.line);
  }
  KDI_ClampConsoleScroll(matching, KDI_ConsoleVisibleLineCount());
}

void HandleCharacter(ConsoleState& console, int32_t code) {
  // Codes are signed bytes: 128 to 255 are negative and never typed.
  int32_t c = static_cast<int8_t>(code & 0xFF);
  if (c == 8) {
    Backspace(console);
  } else if (c == 13) {
    Submit(console);
  } else if (c >= 32 && c <= 127) {
    Insert(console, static_cast<char>(c));
  }
}

void HandleKey(ConsoleState& console, int32_t key) {
  bool control = g_core.keys[kVirtualKeyControl] != 0;
  // A held V key can send repeated key-down events. The latch allows one paste per press of
  // Control and opens again only when Control is found released, here or at a key-up event.
  if (!control) console.paste_latched = false;
  int32_t length = LineLength(console);
  switch (key) {
    case kKeyHome:
      console.cursor = 0;
      break;
    case kKeyEnd:
      console.cursor = length;
      break;
    case kKeyLeft:
      if (console.cursor > 0) --console.cursor;
      break;
    case kKeyRight:
      if (console.cursor < length) ++console.cursor;
      break;
    case kKeyPageUp:
      Scroll(console, kLinesPerPage);
      break;
    case kKeyPageDown:
      Scroll(console, -kLinesPerPage);
      break;
    case kKeyUp:
      HistoryBack(console);
      break;
    case kKeyDown:
      HistoryForward(console);
      break;
    case kKeyV:
      if (control && !console.paste_latched) {
        console.paste_latched = true;
        Paste(console);
      }
      break;
    case kKeyC:
      if (control) CopyLog();
      break;
    default:
      break;
  }
}

}  // namespace

// The single console state, created on first use and shared by input handling and drawing.
ConsoleState& KDI_Console() {
  static ConsoleState console;
  return console;
}

void KDI_ConsoleReset() { KDI_Console() = ConsoleState(); }

void KDI_ClampConsoleScroll(int32_t matching_lines, int32_t visible_lines) {
  ConsoleState& console = KDI_Console();
  int32_t most = matching_lines - visible_lines;
  if (console.scroll_offset > most) console.scroll_offset = most;
  // This check must come second: with 5 matching lines and room for 48, `most` is -43, and the
  // offset has to end at 0.
  if (console.scroll_offset < 0) console.scroll_offset = 0;
}

void KDI_ConsoleToggle() {
  ConsoleState& console = KDI_Console();
  // An inactive log forces the console shut instead of flipping it.
  console.shown = KDI_LogIsActive() ? !console.shown : false;
  if (g_program) g_program->parameters.console_visible = console.shown ? 1 : 0;
}

bool KDI_ConsoleShown() { return KDI_Console().shown; }

bool KDI_ConsoleTakeEvent(const ProgramEvent& event, int32_t* answer) {
  // Tested before the shown flag, so the same character opens and closes the console and never
  // gets into the line. Only the low bytes are compared.
  if (event.type == KD_EVENT_CHARACTER && (event.input.index & 0xFF) == (g_core.console_toggle_key & 0xFF)) {
    KDI_ConsoleToggle();
    *answer = 0;
    return true;
  }
  ConsoleState& console = KDI_Console();
  // Window and display events (activation, re-creation, redraws of render targets) still reach
  // the program: it must not miss them while the developer types.
  if (!console.shown || !IsInputEvent(event.type)) return false;
  // Pointer moves and mouse buttons have no handler here, yet they count as taken, so the program
  // does not react to them behind the panel.
  if (event.type == KD_EVENT_CHARACTER) HandleCharacter(console, event.input.index);
  if (event.type == KD_EVENT_KEY_DOWN) HandleKey(console, event.input.index);
  if (event.type == KD_EVENT_KEY_UP && g_core.keys[kVirtualKeyControl] == 0) console.paste_latched = false;
  // Whole steps only: 120 scrolls one line towards older ones, -240 two lines back, and anything
  // smaller than 120 divides to 0.
  if (event.type == KD_EVENT_WHEEL) Scroll(console, event.input.wheel / kWheelStep);
  *answer = 1;
  return true;
}

void KDI_ConsoleAdvance(float dt) {
  if (!KDI_LogIsActive()) return;
  ConsoleState& console = KDI_Console();
  // A full slide takes a quarter of a unit of dt in either direction; the limits below stop it at
  // the ends.
  console.slide += (console.shown ? 4.0f : -4.0f) * dt;
  if (console.slide < 0.0f) console.slide = 0.0f;
  if (console.slide > 1.0f) console.slide = 1.0f;
  console.cursor_phase += dt;
  // Subtracting keeps the remainder, so the blink stays even: 0.95 plus 0.1 continues at 0.05.
  if (console.cursor_phase > 1.0f) console.cursor_phase -= 1.0f;
}

// Points into the live edit buffer, so the text changes as the line is edited or submitted.
const char* KDI_ConsoleInputLine() { return KDI_Console().line; }
int32_t KDI_ConsoleCursor() { return KDI_Console().cursor; }
int32_t KDI_ConsoleScrollOffset() { return KDI_Console().scroll_offset; }
float KDI_ConsoleSlide() { return KDI_Console().slide; }
