/*
 * Log levels of Print, PrintEx and PrintPopup.
 *
 * The enumerators carry a KD_LOG_ prefix because windows.h defines ERROR as a macro.
 * Levels 4 to 7 have no name: they are accepted, counted and stored like the named ones.
 */
#ifndef KALDE_LOG_LEVEL_H
#define KALDE_LOG_LEVEL_H

typedef enum LogLevel {
  KD_LOG_INFO = 0,
  KD_LOG_WARNING = 1,
  KD_LOG_ERROR = 2,
  KD_LOG_SYSTEM = 3
} LogLevel;

/* Highest level that is counted on its own; any other value is stored as KD_LOG_ERROR. */
#define KD_LOG_LEVEL_MAX 7

#endif
