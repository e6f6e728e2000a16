/*
 * Turns configuration text into flags, numbers, key codes and newly allocated strings. The
 * functions share no state and can be called in any order. Null input is accepted and reads as
 * off, zero, not found or empty text, except that a null frame limit counts as 0 and so gives 500.
 * KDI_LibraryName and KDI_JoinList measure first, then allocate and print; they return null when
 * malloc fails, and the caller frees the result.
 */
#include "core/config_values.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Only the first character counts, and in lower case: "true" and "10" are on, "TRUE" and "yes" are
// off.
bool KDI_ConfigFlag(const char* value) { return value && (value[0] == '1' || value[0] == 't'); }

void KDI_ConfigSize(const char* value, int32_t* width, int32_t* height) {
  *width = 0;
  *height = 0;
  if (!value) return;
  *width = atoi(value);
  // atoi has stopped at the "x" for the width. Only a lower-case x separates the parts, so
  // "1024X768" leaves the height at 0.
  const char* x = strchr(value, 'x');
  if (x) *height = atoi(x + 1);
}

int32_t KDI_FrameIntervalForFpsLimit(const char* value) {
  long long limit = value ? strtoll(value, nullptr, 10) : 0;
  if (limit <= -2) return -1;
  // The cut-off changes no result, as 998 gives 1000 / 1000 = 1 and 999 already gives 0.
  if (limit > 1000) return 0;  // also keeps limit + 2 from overflowing
  return static_cast<int32_t>(1000 / (limit + 2));
}

int32_t KDI_VerboseLevelFromText(const char* value) {
  static const char* const kNames[] = {"INFO", "WARNING", "ERROR", "SYSTEM"};
  if (!value) return 0;
  // The index is the level, so the order of kNames matters: a text with both ERROR and INFO gives
  // 0.
  for (int32_t level = 0; level < 4; ++level) {
    if (strstr(value, kNames[level])) return level;
  }
  return 0;
}

int32_t KDI_KeyCodeFromName(const char* name) {
  static const struct {
    const char* name;
    int32_t code;
  } kKeys[] = {
      {"BACK", 8},           {"BACKSPACE", 8},        {"TAB", 9},
      {"CLEAR", 12},         {"RETURN", 13},          {"SHIFT", 16},
      {"CONTROL", 17},       {"ALT", 18},             {"ESCAPE", 27},
      {"SPACE", 32},         {"PAGEUP", 33},          {"PAGEDOWN", 34},
      {"END", 35},           {"HOME", 36},            {"LEFT", 37},
      {"UP", 38},            {"RIGHT", 39},           {"DOWN", 40},
      {"SELECT", 41},        {"PRINT", 42},           {"EXECUTE", 43},
      {"INSERT", 45},        {"DELETE", 46},          {"HELP", 47},
      {"MENU", 300},         {"MOUSE_X", 504},        {"MOUSE_Y", 505},
      {"MOUSE_Z", 506},      {"MOUSE_WHEEL", 507},    {"MOUSE_BUTTON_0", 510},
      {"MOUSE_BUTTON_LEFT", 510}, {"MOUSE_BUTTON_1", 511}, {"MOUSE_BUTTON_RIGHT", 511},
      {"MOUSE_BUTTON_2", 512}, {"MOUSE_BUTTON_3", 513}, {"MOUSE_BUTTON_4", 514},
      {"MOUSE_BUTTON_5", 515}, {"MOUSE_BUTTON_6", 516}, {"MOUSE_BUTTON_7", 517},
      {"ACCELEROMETER_X", 1610}, {"ACCELEROMETER_Y", 1611}, {"ACCELEROMETER_Z", 1612},
      {"VOLUME_UP", 1632},   {"VOLUME_DOWN", 1633},
  };
  if (!name) return 0;
  for (const auto& key : kKeys) {
    if (strcmp(name, key.name) == 0) return key.code;
  }
  // A single digit or letter stands for its own character code, with letters folded to upper case:
  // "c" gives 99 - 97 + 65 = 67.
  if (name[0] && !name[1]) {
    char ch = name[0];
    if ((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z')) return ch;
    if (ch >= 'a' && ch <= 'z') return ch - 'a' + 'A';
  }
  return 0;
}

namespace {

bool IsFeatureDelimiter(char ch) { return ch == ' ' || ch == ',' || ch == ';'; }

}  // namespace

bool KDI_FeatureInList(const char* list, const char* name) {
  if (!list || !name || !name[0]) return false;
  size_t length = strlen(name);
  // A hit inside a longer token must not end the search. For SOUND in "NO_SOUND,SOUND" the hit at
  // 3 follows "_" and is rejected; the search goes on from 4 and accepts the one at 9.
  for (const char* found = strstr(list, name); found; found = strstr(found + 1, name)) {
    // The test for the start of the list comes first, so that found[-1] is never read in front of
    // it.
    bool startOk = found == list || IsFeatureDelimiter(found[-1]);
    char after = found[length];
    bool endOk = after == 0 || IsFeatureDelimiter(after);
    if (startOk && endOk) return true;
  }
  return false;
}

char* KDI_LibraryName(const char* value) {
  if (!value) value = "";
  bool hasExtension = strstr(value, ".dll") != nullptr;
  // Four characters for ".dll" when it is added, and one for the terminator: "abc" needs 3 + 4 + 1
  // = 8.
  size_t length = strlen(value) + (hasExtension ? 0 : 4) + 1;
  char* name = static_cast<char*>(malloc(length));
  if (name) snprintf(name, length, "%s%s", value, hasExtension ? "" : ".dll");
  return name;
}

char* KDI_JoinList(const char* list, const char* tail) {
  if (!tail) tail = "";
  bool empty = !list || !list[0];
  // The comma is counted only with a non-empty list: "a,b" and "c" need 3 + 1 + 1 + 1 = 6.
  size_t length = (empty ? 0 : strlen(list) + 1) + strlen(tail) + 1;
  char* joined = static_cast<char*>(malloc(length));
  if (joined) snprintf(joined, length, "%s%s%s", empty ? "" : list, empty ? "" : ",", tail);
  return joined;
}
