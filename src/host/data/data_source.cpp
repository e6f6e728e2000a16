/*
 * Formats a message of any length and passes it to the source's report function, or to standard
 * output without one. The text is freed afterwards, so a report function must not keep the
 * pointer.
 */
#include "data/data_source.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

void KDI_DataReport(const DataSource* source, int level, bool popup, const char* format, ...) {
  va_list args;
  va_start(args, format);
  // Measuring uses up an argument list, so the second vsnprintf needs its own.
  va_list copy;
  va_copy(copy, args);
  int length = vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (length < 0) {
    va_end(args);
    return;
  }
  char* text = static_cast<char*>(malloc(static_cast<size_t>(length) + 1));
  if (!text) {
    va_end(args);
    return;
  }
  vsnprintf(text, static_cast<size_t>(length) + 1, format, args);
  va_end(args);
  if (source && source->report) {
    source->report(source->context, level, popup, text);
  } else {
    fputs(text, stdout);
    fflush(stdout);
  }
  free(text);
}
