// Whether a name ends in a given suffix (a file extension, "/>" of a tag), exactly or with ASCII
// letter case ignored. Plain C strings, no locale: file names compare the same on every system.
#pragma once

#include <string.h>

inline bool KDI_EndsWith(const char* text, const char* suffix) {
  size_t length = strlen(text), suffix_length = strlen(suffix);
  return length >= suffix_length && strcmp(text + length - suffix_length, suffix) == 0;
}

inline bool KDI_EndsWithIgnoringCase(const char* text, const char* suffix) {
  size_t length = strlen(text), suffix_length = strlen(suffix);
  if (length < suffix_length) return false;
  const char* tail = text + length - suffix_length;
  for (size_t i = 0; i < suffix_length; ++i) {
    char a = tail[i], b = suffix[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}
