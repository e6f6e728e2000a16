// The engine log: the numbered file per run under user://logs, the in-memory lines the console
// shows, the per-level counts and the summary at shutdown.
#pragma once

#include <stdint.h>

// One stored line. The log owns both texts.
struct LogLine {
  uint8_t level;         // normalised: 0 to 7
  int32_t sequence;      // 1 for the first line of the run; 0 for the "..." marker
  int32_t year, month, day, hour, minute, second;  // local time it was stored
  char* text;            // exactly as logged, with its line end if it had one
  char* threadName;      // "MAIN" for unnamed threads, "UNKNOWN" without a record; null for the marker
};

// Most lines kept in memory; past it the oldest give way to a "..." marker.
constexpr int32_t kKdLogLineLimit = 8192;
// Highest file number: when 1 to 9998 exist, 9999 is overwritten.
constexpr int kKdLogMaxFileNumber = 9999;

// Starts the log from the configuration in EngineCore (console, logging, verbose level): creates
// user://logs, takes the lowest free file number, writes the banner. Lines reported before this
// (pre-initialisation, the configuration) were held and are stored and written now.
void KDI_StartLog();
// "KALDE log: ..." and the files left open; only while the log is active.
void KDI_LogSummary();
// Frees the stored lines; later lines are held until the log is started again.
void KDI_LogRelease();

// The line routine: splits multi-line texts, counts, filters, stores and writes one line.
// The caller holds PRINT.
void KDI_LogAppendLine(int level, const char* text);

bool KDI_LogIsActive();
// The user:// path of this run's log file; empty when no file is written.
const char* KDI_LogPath();
// Messages counted at a level (0 to 7) since the start.
int32_t KDI_LogLevelCount(int level);
// Stored lines, oldest first (for the console). The caller holds PRINT while it reads them.
int32_t KDI_LogLineCount();
const LogLine* KDI_LogLineAt(int32_t index);

// The lowest number 1..9998 whose file does not exist yet, else 9999.
int KDI_ChooseLogFileNumber(bool (*exists)(int number, void* context), void* context);

// Shows the popups worker threads asked for through PrintPopup (main thread, once per frame).
void KDI_ShowPendingPopups();
