// Named platform services (kd entry 22): the host answers the names it knows, then offers the
// rest to the render implementation and the input implementations.
#pragma once

#include <stddef.h>
#include <time.h>

// The answer text lives in an engine-owned buffer until the next call of the same kind; null
// when no rule answers.
const char* KD_ExtensionCall(const char* name, const char* argument);

// The rule groups, in dispatch order; each answers null for names it does not know.
const char* KDI_PlatformServiceCall(const char* name, const char* argument);
const char* KDI_EngineInfoCall(const char* name, const char* argument);

// The language code for the first language name found in the command line; null when none is.
const char* KDI_LanguageFromCommandLine(const char* command_line);
// "2024-03-05" (GetDate) or "2024-03-05:14-07" (GetTimeStamp).
void KDI_FormatDate(const struct tm& local, bool with_time, char* text, size_t size);
// Escapes text for the value editor: backspace, tab, line feed and carriage return become \b,
// \t, \n, \r; a double quote and a backslash get a backslash. Stops before a character whose
// escaped form would not fit, so the result always ends within size bytes.
void KDI_EscapeForEditing(const char* text, char* out, size_t size);
// A path chosen in a file dialog as the program sees it: normalised, and when it lies inside
// the executable's folder (compared ignoring letter case) that leading folder becomes "res:/".
void KDI_ResourcePathFromChosen(const char* chosen, const char* program_folder, char* out, size_t size);

// The console's own names ("RefreshMemUsageEstimates", "ListResourceUsage") go to this handler
// once the console registers one; null removes it.
typedef const char* (*KdExtensionHandler)(const char* name, const char* argument);
void KDI_SetConsoleExtensionHandler(KdExtensionHandler handler);
const char* KDI_ConsoleExtensionCall(const char* name, const char* argument);
