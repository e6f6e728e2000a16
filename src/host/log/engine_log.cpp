// EngineLog: one instance for the whole process, guarded by the PRINT mutex.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <deque>
#include <string>
#include <vector>

#include "core/engine.h"
#include "fs/directories.h"
#include "fs/files.h"
#include "fs/paths.h"
#include "log/console.h"
#include "log/log.h"
#include "log/print.h"

namespace {

constexpr size_t kFileLineSize = 1024;
// Lines reported before the log starts are held, at most this many (the newest are kept).
constexpr size_t kHeldLineLimit = 8192;

enum class LogState { kNotStarted, kActive, kInactive };

// When and on which thread a line was reported.
struct LineStamp {
  struct tm time;
  std::string thread_name;  // as stored: a thread's name, "MAIN" or "UNKNOWN"
  bool tagged;              // written with "[name]> " (a named worker thread)
};

struct HeldLine {
  int level;
  std::string text;
  LineStamp stamp;
};

struct EngineLog {
  LogState state = LogState::kNotStarted;
  bool write_to_file = false;
  char log_path[kKdRingPathSize] = "";
  int32_t level_counts[KD_LOG_LEVEL_MAX + 1] = {};
  int32_t verbose_level = 0;
  int32_t line_count = 0;
  std::deque<LogLine> lines;
  std::vector<HeldLine> held;
};

EngineLog g_log;

LineStamp StampNow() {
  LineStamp stamp;
  time_t now = time(nullptr);
  localtime_s(&stamp.time, &now);
  ThreadRecord* record = KDI_CurrentThreadRecord();
  if (!record) {
    stamp.thread_name = "UNKNOWN";
    stamp.tagged = false;
  } else if (!record->name || !*record->name) {
    stamp.thread_name = "MAIN";
    stamp.tagged = false;
  } else {
    stamp.thread_name = record->name;
    stamp.tagged = true;
  }
  return stamp;
}

LogLine MakeLine(int level, int32_t sequence, const struct tm& time, const char* text, const char* thread_name) {
  LogLine line;
  line.level = static_cast<uint8_t>(level);
  line.sequence = sequence;
  line.year = time.tm_year + 1900;
  line.month = time.tm_mon + 1;
  line.day = time.tm_mday;
  line.hour = time.tm_hour;
  line.minute = time.tm_min;
  line.second = time.tm_sec;
  line.text = strdup(text);
  line.threadName = thread_name ? strdup(thread_name) : nullptr;
  return line;
}

void FreeLine(LogLine& line) {
  free(line.text);
  free(line.threadName);
}

// Opens, writes and closes the file for every line, so the file is complete up to the last line
// even when the process dies.
void WriteFileLine(const LogLine& line, const LineStamp& stamp) {
  FileHandle* file = KDI_OpenFromSearchPaths(g_log.log_path, "ab");
  if (!file) return;
  char buffer[kFileLineSize];
  int length;
  if (stamp.tagged)
    length = snprintf(buffer, sizeof buffer, "%.4d: [%.2d:%.2d.%.2d] [%s]> %s", line.sequence, line.hour, line.minute,
                      line.second, stamp.thread_name.c_str(), line.text);
  else
    length = snprintf(buffer, sizeof buffer, "%.4d: [%.2d:%.2d.%.2d] %s", line.sequence, line.hour, line.minute,
                      line.second, line.text);
  if (length < 0) length = 0;
  if (length >= static_cast<int>(sizeof buffer)) length = static_cast<int>(sizeof buffer) - 1;
  KD_WriteFileBytes(buffer, length, file);
  // A line cut at the buffer keeps its line end, so the next line starts on its own.
  if (length == 0 || buffer[length - 1] != '\n') KD_WriteFileBytes("\n", 1, file);
  KD_FlushFile(file);
  KD_CloseFile(file);
}

void StoreLine(int level, const char* text, const LineStamp& stamp) {
  if (level < 0 || level > KD_LOG_LEVEL_MAX) level = KD_LOG_ERROR;
  ++g_log.level_counts[level];
  if (level < g_log.verbose_level) return;  // counted, not stored
  if (!*text) return;
  ++g_log.line_count;
  g_log.lines.push_back(MakeLine(level, g_log.line_count, stamp.time, text, stamp.thread_name.c_str()));
  if (static_cast<int32_t>(g_log.lines.size()) > kKdLogLineLimit) {
    for (int i = 0; i < 2; ++i) {
      FreeLine(g_log.lines.front());
      g_log.lines.pop_front();
    }
    LineStamp now = StampNow();
    g_log.lines.push_front(MakeLine(KD_LOG_SYSTEM, 0, now.time, "...", nullptr));
  }
  if (g_log.write_to_file) WriteFileLine(g_log.lines.back(), stamp);
}

void AppendLine(int level, const char* text, const LineStamp& stamp) {
  // A line end followed by more text splits the message; every non-empty piece is a line.
  const char* first_break = strchr(text, '\n');
  if (first_break && first_break[1]) {
    const char* piece = text;
    while (*piece) {
      const char* end = strchr(piece, '\n');
      size_t length = end ? static_cast<size_t>(end - piece) : strlen(piece);
      if (length) AppendLine(level, std::string(piece, length).c_str(), stamp);
      if (!end) break;
      piece = end + 1;
    }
    return;
  }
  StoreLine(level, text, stamp);
}

bool LogFileExists(int number, void*) {
  char path[kKdRingPathSize];
  KD_GetPathEx(path, sizeof path, KD_TARGET_SHARED_USER_DATA, "logs/kalde-%.4d.log", number);
  FileHandle* file = KDI_OpenFromSearchPaths(path, "rb");
  if (!file) return false;
  KD_CloseFile(file);
  return true;
}

// Creates this run's file with the banner; false when it cannot be created.
bool CreateLogFile() {
  KD_CreateDirectory("user://logs");
  int number = KDI_ChooseLogFileNumber(LogFileExists, nullptr);
  KD_GetPathEx(g_log.log_path, sizeof g_log.log_path, KD_TARGET_SHARED_USER_DATA, "logs/kalde-%.4d.log", number);
  FileHandle* file = KDI_OpenFromSearchPaths(g_log.log_path, "wb");
  if (!file) return false;
  char banner[128];
  int length = snprintf(banner, sizeof banner, "Ambrel KD (API %.4d + core %.4d)\n%s\n", KD_INTERFACE_VERSION,
                        KD_HOST_CORE_NUMBER, "--------------------------------");
  KD_WriteFileBytes(banner, length, file);
  KD_CloseFile(file);
  return true;
}

void ClearLines() {
  for (LogLine& line : g_log.lines) FreeLine(line);
  g_log.lines.clear();
}

}  // namespace

int KDI_ChooseLogFileNumber(bool (*exists)(int number, void* context), void* context) {
  for (int number = 1; number < kKdLogMaxFileNumber; ++number)
    if (!exists(number, context)) return number;
  return kKdLogMaxFileNumber;
}

void KDI_LogAppendLine(int level, const char* text) {
  if (!text) return;
  if (g_log.state == LogState::kNotStarted) {
    // Held until the start decides whether the run logs at all.
    if (g_log.held.size() == kHeldLineLimit) g_log.held.erase(g_log.held.begin());
    g_log.held.push_back(HeldLine{level, text, StampNow()});
    return;
  }
  if (g_log.state != LogState::kActive) return;
  AppendLine(level, text, StampNow());
}

void KDI_StartLog() {
  {
    EngineMutexScope lock(KD_MUTEX_PRINT);
    ClearLines();
    KDI_ConsoleReset();
    memset(g_log.level_counts, 0, sizeof g_log.level_counts);
    g_log.line_count = 0;
    g_log.verbose_level = g_core.logging_verbose_level;
    g_log.log_path[0] = '\0';
    g_log.write_to_file = false;
    // Lines reported while the file is being set up are held with the earlier ones.
    g_log.state = LogState::kNotStarted;
  }
  bool active = g_core.console != 0;  // without the console nothing is logged: no file, lines or counts
  if (active && g_core.logging) {
    if (CreateLogFile()) {
      g_log.write_to_file = true;
    } else {
      g_log.log_path[0] = '\0';
      KD_PrintEx(KD_LOG_WARNING, "Unable to allocate file for the logs.\n");  // the log stays inactive: goes nowhere
      active = false;
    }
  }
  {
    EngineMutexScope lock(KD_MUTEX_PRINT);
    std::vector<HeldLine> held;
    held.swap(g_log.held);
    g_log.state = active ? LogState::kActive : LogState::kInactive;
    // A held line passed the message path's filter with the level known when it was reported;
    // the configured level now decides, so the counts hold only what the log would have taken.
    if (active)
      for (const HeldLine& line : held)
        if (line.level >= g_log.verbose_level) AppendLine(line.level, line.text.c_str(), line.stamp);
  }
  if (!active) return;
  time_t now = time(nullptr);
  struct tm today;
  localtime_s(&today, &now);
  KD_Print("Logging started on %.2d-%.2d-%.2d.", today.tm_year + 1900, today.tm_mon + 1, today.tm_mday);
}

void KDI_LogSummary() {
  if (g_log.state != LogState::kActive) return;
  KD_Print("KALDE log: %d errors, %d warnings, %d infos.\n", g_log.level_counts[KD_LOG_ERROR],
           g_log.level_counts[KD_LOG_WARNING], g_log.level_counts[KD_LOG_INFO]);
  KD_Print("%d files left open..\n", KDI_OpenFileCount());
}

void KDI_LogRelease() {
  KDI_ForgetRepeatingWarnings();
  EngineMutexScope lock(KD_MUTEX_PRINT);
  ClearLines();
  KDI_ConsoleReset();
  g_log.held.clear();
  // Lines reported from now on are held again until a new start.
  g_log.state = LogState::kNotStarted;
  g_log.write_to_file = false;
}

bool KDI_LogIsActive() { return g_log.state == LogState::kActive; }

const char* KDI_LogPath() { return g_log.write_to_file ? g_log.log_path : ""; }

int32_t KDI_LogLevelCount(int level) {
  if (level < 0 || level > KD_LOG_LEVEL_MAX) return 0;
  return g_log.level_counts[level];
}

int32_t KDI_LogLineCount() { return static_cast<int32_t>(g_log.lines.size()); }

const LogLine* KDI_LogLineAt(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(g_log.lines.size())) return nullptr;
  return &g_log.lines[static_cast<size_t>(index)];
}
