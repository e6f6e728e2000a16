// Reporting entry points shared by every subsystem (kd entries 0 to 2).
#pragma once

#include "kalde/log_level.h"

#ifdef __cplusplus
extern "C" {
#endif

// Log a formatted message at level INFO.
int KD_Print(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));
// Log a formatted message at the given level (0 INFO, 1 WARNING, 2 ERROR, 3 SYSTEM).
int KD_PrintEx(int level, const char* format, ...) __attribute__((format(gnu_printf, 2, 3)));
// Log the message and show it as a developer popup; returns the popup's answer.
int KD_PrintPopup(int level, const char* format, ...) __attribute__((format(gnu_printf, 2, 3)));

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
// A developer warning that may repeat every frame with a changing count (an unbalanced transform
// stack): the popup is shown the first time `key` is reported in this run, and the log takes the
// text at most once a second. Returns 1 for a report that was only logged or dropped.
int KDI_PrintPopupRepeating(const char* key, int level, const char* format, ...)
    __attribute__((format(gnu_printf, 3, 4)));
// Forgets when each repeating warning was last logged (a new run of the log).
void KDI_ForgetRepeatingWarnings();
#endif
