// Drawing the console panel over the picture: the stored log lines in their level colours (only
// those matching the typed text while there is one), the scroll bar, and the input line with its
// blinking cursor.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "core/engine.h"
#include "draw/draw.h"
#include "font/builtin_font.h"
#include "font/text.h"
#include "fs/files.h"
#include "log/console_state.h"
#include "log/log.h"
#include "platform/input_state.h"
#include "resources/fonts.h"

namespace {

constexpr const char* kConsoleFontName = "core/console.mft";
constexpr float kPanelShare = 0.8f;
constexpr float kDefaultLineHeight = 16.0f;
constexpr float kTrackWidth = 8.0f;
// Measured from the right edge of the screen: with a track 8 pixels wide, the bar can be grabbed
// from up to 50 pixels to its left.
constexpr float kDragZone = 58.0f;
constexpr float kLabelScale = 0.9f;
constexpr int32_t kHighlightLimit = 512;
constexpr const char* kHighlightOpen = "|#1199ff|";
constexpr const char* kHighlightClose = "|#ffffff|";
constexpr float kHalfPi = 1.5707963267948966f;

// Measures of the fully open panel in screen pixels. The slide is not included; the drawing code
// multiplies by the eased slide where it needs to.
struct PanelSize {
  float width, height, line_height, text_height;
};

PanelSize MeasurePanel(Font* font) {
  PanelSize size;
  size.width = static_cast<float>(g_render_parameters.width);
  size.height = kPanelShare * static_cast<float>(g_render_parameters.height);
  size.line_height = KDI_ConsoleLineHeight(font);
  // What is left for log lines after the input line and the 2-pixel lower edge. A render height of
  // 1000 with 16-pixel lines gives 800 - 16 - 2 = 782. On a very low screen this can reach zero or
  // less, which the line count and the scroll bar drag check for.
  size.text_height = size.height - size.line_height - 2.0f;
  return size;
}

// The search is case-sensitive. A line without text matches only the empty filter.
bool Matches(const LogLine* line, const char* filter) { return !*filter || (line->text && strstr(line->text, filter)); }

void SetColour(float red, float green, float blue, float alpha) {
  KD_SetColor(red, green, blue);
  KD_SetAlpha(alpha);
}

// Sets the drawing colour for the calls that follow; levels without a case of their own are white.
void LevelColour(int level, float alpha) {
  switch (level) {
    case KD_LOG_WARNING:
      SetColour(1.0f, 1.0f, 0.0f, alpha);
      break;
    case KD_LOG_ERROR:
      SetColour(1.0f, 0.0f, 0.0f, alpha);
      break;
    case KD_LOG_SYSTEM:
      SetColour(0.0f, 1.0f, 0.0f, alpha);
      break;
    default:
      SetColour(1.0f, 1.0f, 1.0f, alpha);
      break;
  }
}

float TextWidth(Font* font, const char* text) {
  float width = 0.0f, height = 0.0f;
  KDI_MeasureTextOf(font, text, &width, &height);
  return width;
}

// One log line at y: sequence, time and thread at 0.9 scale, then the text.
void DrawLogLine(Font* font, const LogLine* line, float y, const char* filter, float alpha) {
  LevelColour(line->level, alpha);
  char label[96];
  KD_SetTextTransform(kLabelScale, kLabelScale, 0.0f);
  snprintf(label, sizeof label, "#%.4d: ", static_cast<int>(line->sequence));
  KDI_DrawText(font, 10.0f, y, label);
  snprintf(label, sizeof label, "[%.2d:%.2d]", static_cast<int>(line->hour), static_cast<int>(line->minute));
  KDI_DrawText(font, 60.0f, y, label);
  // The thread name is made literal as well, so that a bar in it is drawn and not read as a code.
  snprintf(label, sizeof label, "[%s]>", KDI_ConsoleLiteral(line->threadName ? line->threadName : "", 64).c_str());
  KDI_DrawText(font, 110.0f, y, label);
  // Sequence and time have fixed columns, but the message starts 10 pixels after the measured end
  // of the thread label, so a long name pushes it to the right.
  float text_x = 110.0f + TextWidth(font, label) + 10.0f;
  KD_SetTextTransform(1.0f, 1.0f, 0.0f);
  KDI_DrawText(font, text_x, y, KDI_ConsoleHighlight(line->text, filter).c_str());
}

void DrawScrollBar(const PanelSize& size, float eased, float track_height, int32_t matching, int32_t visible) {
  ConsoleState& console = KDI_Console();
  float track_x = size.width - kTrackWidth;
  SetColour(0.1f, 0.15f, 0.25f, 0.9f * eased);
  KD_DrawRect(track_x, 0.0f, kTrackWidth, track_height);
  SetColour(1.0f, 1.0f, 1.0f, eased);
  KD_DrawRect(track_x - 1.0f, 0.0f, 1.0f, track_height);
  // The thumb covers the share of matching lines that fit: 20 of 80 on a 400-pixel track gives 100
  // pixels. When all of them fit, or none match, it fills the track.
  float share = matching > 0 && visible < matching ? static_cast<float>(visible) / static_cast<float>(matching) : 1.0f;
  float thumb_height = share * track_height;
  float scrolled = matching > 0 ? static_cast<float>(console.scroll_offset) / static_cast<float>(matching) : 0.0f;
  // Offset 0 is the newest line, with the thumb at the bottom. In the same example the largest
  // offset, 60, puts the thumb's bottom at 400 * (1 - 0.75) = 100 and so its top exactly at 0.
  float thumb_bottom = track_height * (1.0f - scrolled);
  SetColour(0.5f, 0.6f, 0.9f, eased);
  KD_DrawRect(track_x, thumb_bottom - thumb_height, kTrackWidth, thumb_height);
}

void DrawInputLine(Font* font, const PanelSize& size, float input_y, float eased) {
  ConsoleState& console = KDI_Console();
  SetColour(1.0f, 1.0f, 1.0f, 0.75f * eased);
  KD_DrawRect(0.0f, input_y - 1.0f, size.width - kTrackWidth - 1.0f, 1.0f);
  SetColour(1.0f, 1.0f, 1.0f, eased);
  KDI_DrawText(font, 10.0f, input_y, KDI_ConsoleLiteral(console.line, sizeof console.line).c_str());
  // A negative cursor would turn into a huge length in the cast.
  size_t cursor = console.cursor < 0 ? 0 : static_cast<size_t>(console.cursor);
  // Measured in the same literal form as the drawn line, so that doubled bars before the cursor do
  // not shift it away from its character.
  std::string before = KDI_ConsoleLiteral(console.line, cursor);
  // The cursor fades from opaque at phase 0 to invisible at phase 1, then starts again.
  SetColour(1.0f, 1.0f, 1.0f, (1.0f - console.cursor_phase) * eased);
  KD_DrawRect(10.0f + TextWidth(font, before.c_str()), input_y + 1.0f, 2.0f, size.line_height - 3.0f);
}

// Follows the pointer while the main button is held over the scroll bar.
void DragScrollBar(const PanelSize& size, int32_t matching) {
  if (!g_core.keys[KD_CODE_MOUSE_BUTTON_LEFT]) return;
  float x = static_cast<float>(g_core.keys[KD_CODE_MOUSE_X]), y = static_cast<float>(g_core.keys[KD_CODE_MOUSE_Y]);
  if (x < size.width - kDragZone || size.text_height <= 0.0f) return;
  // The top of the text area stands for the oldest lines, the bottom for the newest: with 80
  // matches, a pointer a quarter of the way down gives 0.75 * 80 = 60. The result may lie out of
  // range, so KDI_ClampConsoleScroll has to run after this.
  KDI_Console().scroll_offset = static_cast<int32_t>((1.0f - y / size.text_height) * static_cast<float>(matching));
}

}  // namespace

Font* KDI_ConsoleFont() {
  static Font* console_font = nullptr;
  static bool looked = false;
  // Records are freed at shutdown (and between test runs): a font that lost its name is gone.
  if (console_font && (!console_font->name || strcmp(console_font->name, kConsoleFontName) != 0)) {
    console_font = nullptr;
    looked = false;
  }
  if (!looked) {
    // Set before the search, so a missing font file is also remembered and not looked for again in
    // every frame.
    looked = true;
    // Looked for quietly first: a game without its own console font is no mistake.
    if (FileHandle* file = KDI_OpenFromSearchPaths(kConsoleFontName, "rb")) {
      KD_CloseFile(file);
      console_font = KD_GetFont(kConsoleFontName);
    }
  }
  if (console_font && console_font->line_height > 0) return console_font;
  return KDI_GetBuiltInFont();
}

// The result is above zero in every case, which KDI_ConsoleVisibleLineCount relies on when it
// divides by it.
float KDI_ConsoleLineHeight(Font* font) {
  if (!font || font->line_height <= 0) return kDefaultLineHeight;
  float scale = font->scale > 0.0f ? font->scale : 1.0f;
  return static_cast<float>(font->line_height) * scale;
}

int32_t KDI_ConsoleVisibleLineCount() {
  PanelSize size = MeasurePanel(KDI_ConsoleFont());
  if (size.text_height <= 0.0f) return 0;
  // Rounded down, so a line cut off at the top does not count: 782 / 16 gives 48.
  return static_cast<int32_t>(size.text_height / size.line_height);
}

int32_t KDI_ConsoleMatchingLineCount(const char* filter) {
  if (!filter) filter = "";
  int32_t count = 0;
  for (int32_t i = 0; i < KDI_LogLineCount(); ++i)
    if (Matches(KDI_LogLineAt(i), filter)) ++count;
  return count;
}

// `length` is an upper limit; the copy also stops at the terminator, so callers may pass the size
// of a whole buffer. "a|b" becomes "a||b".
std::string KDI_ConsoleLiteral(const char* text, size_t length) {
  std::string out;
  for (size_t i = 0; i < length && text[i]; ++i) {
    if (text[i] == '|') out += '|';
    out += text[i];
  }
  return out;
}

std::string KDI_ConsoleHighlight(const char* text, const char* filter) {
  if (!text) return std::string();
  size_t filter_length = filter ? strlen(filter) : 0;
  size_t text_length = strlen(text);
  // The empty filter must leave here: strstr would find it at every position and the loop below
  // would never move on.
  if (!filter_length || text_length > static_cast<size_t>(kHighlightLimit))
    return KDI_ConsoleLiteral(text, text_length);
  std::string out;
  const char* rest = text;
  // The search runs on the raw text and the pieces are doubled afterwards, so a typed bar still
  // finds a bar. Matches do not overlap: "aa" is marked once in "aaa".
  while (const char* found = strstr(rest, filter)) {
    out += KDI_ConsoleLiteral(rest, static_cast<size_t>(found - rest));
    out += kHighlightOpen;
    out += KDI_ConsoleLiteral(found, filter_length);
    out += kHighlightClose;
    rest = found + filter_length;
  }
  out += KDI_ConsoleLiteral(rest, strlen(rest));
  return out;
}

void KDI_DrawConsole() {
  ConsoleState& console = KDI_Console();
  // Tests the slide and not the shown flag, so the panel is still drawn while it slides shut.
  if (!KDI_LogIsActive() || console.slide <= 0.0f) return;
  Font* font = KDI_ConsoleFont();
  // The sine makes the panel open quickly and settle slowly: half the slide already shows about 71
  // percent of the height. The same factor fades all the colours.
  float eased = sinf(console.slide * kHalfPi);
  PanelSize size = MeasurePanel(font);
  float panel_height = eased * size.height;
  float text_area = size.text_height * eased;
  int32_t visible = KDI_ConsoleVisibleLineCount();

  // Held until the last line is drawn, so that the count, the clamped offset and the lines shown
  // all belong to the same state of the log.
  EngineMutexScope lock(KD_MUTEX_PRINT);
  const char* filter = console.line;
  int32_t matching = KDI_ConsoleMatchingLineCount(filter);
  // Drag first, then clamp, then draw: the bar and the lines below both use the corrected offset.
  DragScrollBar(size, matching);
  KDI_ClampConsoleScroll(matching, visible);

  KD_SetBlendMode(BLEND_ALPHA);
  SetColour(0.2f, 0.3f, 0.5f, 0.6f * eased);
  KD_DrawRect(0.0f, 0.0f, size.width, panel_height);
  DrawScrollBar(size, eased, text_area, matching, visible);
  SetColour(1.0f, 1.0f, 1.0f, eased);
  KD_DrawRect(0.0f, panel_height - 2.0f, size.width, 2.0f);

  // The layout hangs from the moving lower edge, so input line and log lines slide down together
  // with the panel.
  float input_y = panel_height - 2.0f - size.line_height;
  DrawInputLine(font, size, input_y, eased);

  // From the newest shown line upwards, until the top of the panel is passed.
  int32_t skip = console.scroll_offset;
  float y = input_y - 2.0f - size.line_height;
  for (int32_t i = KDI_LogLineCount() - 1; i >= 0 && y > -size.line_height; --i) {
    const LogLine* line = KDI_LogLineAt(i);
    if (!Matches(line, filter)) continue;
    // The offset counts matching lines only, so lines the filter hides must not use it up.
    if (skip > 0) {
      --skip;
      continue;
    }
    DrawLogLine(font, line, y, filter, eased);
    y -= size.line_height;
  }
  // Text scale and colour are drawing state that outlasts this call; they are put back for
  // whatever is drawn next.
  KD_SetTextTransform(1.0f, 1.0f, 0.0f);
  SetColour(1.0f, 1.0f, 1.0f, 1.0f);
}
