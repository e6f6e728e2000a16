// How configuration values are read: flags, sizes, frame limits, log levels, key names,
// feature lists, library names and comma lists. Pure text functions.
#pragma once

#include <stdint.h>

// A flag is on when its value starts with "1" or "t".
bool KDI_ConfigFlag(const char* value);

// "1024x768": the decimal numbers before and after the "x"; a missing part reads as 0.
void KDI_ConfigSize(const char* value, int32_t* width, int32_t* height);

// The frame interval for an fps_limit value: 1000 / (limit + 2) ms, so 60 gives 16 and 0 (or a
// non-number) gives 500. A limit of -2 or below would divide by zero or give a negative
// interval: that gives -1, and the caller keeps the default interval.
int32_t KDI_FrameIntervalForFpsLimit(const char* value);

// The first of "INFO", "WARNING", "ERROR", "SYSTEM" (in that order) contained in the value
// gives its level 0 to 3; none gives 0.
int32_t KDI_VerboseLevelFromText(const char* value);

// The key code of a console_toggle_key name; 0 for a name it does not know.
int32_t KDI_KeyCodeFromName(const char* name);

// True when `name` occurs in `list` with the start or one of " ,;" before it and the end or
// one of " ,;" after it.
bool KDI_FeatureInList(const char* list, const char* name);

// A plug-in library name: the value with ".dll" appended unless it contains ".dll" anywhere.
// Returns a malloc'd text.
char* KDI_LibraryName(const char* value);

// A malloc'd copy of `list` with `tail` appended after a ","; just `tail` when the list is
// empty or null.
char* KDI_JoinList(const char* list, const char* tail);
