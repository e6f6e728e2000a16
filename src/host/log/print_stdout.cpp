// Until the log file exists, messages go to standard output so every step can report.
#include "log/print.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

const char* const kLevelNames[] = {"", "WARNING: ", "ERROR: ", "SYSTEM: "};

// The result is the formatter's count, without the level prefix or an added line end. A text over
// 4095 characters is written cut, yet its full length comes back; a formatting failure writes
// nothing and gives 0.
int WriteLine(int level, const char* format, va_list args) {
  char text[4096];
  int length = vsnprintf(text, sizeof text, format, args);
  if (length < 0) return 0;
  // A level outside 0 to 3 gets no prefix, which keeps the index inside the table.
  const char* prefix = (level >= 0 && level <= 3) ? kLevelNames[level] : "";
  size_t used = strlen(text);
  bool has_line_end = used > 0 && text[used - 1] == '\n';
  fprintf(stdout, "%s%s%s", prefix, text, has_line_end ? "" : "\n");
  fflush(stdout);
  return length;
}

}  // namespace

extern "C" int KD_Print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  int result = WriteLine(0, format, args);
  va_end(args);
  return result;
}

extern "C" int KD_PrintEx(int level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int result = WriteLine(level, format, args);
  va_end(args);
  return result;
}

extern "C" int KD_PrintPopup(int level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  WriteLine(level, format, args);
  va_end(args);
  return 0;
}
