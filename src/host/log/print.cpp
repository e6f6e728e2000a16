// Print, PrintEx and PrintPopup (kd entries 0 to 2), and the popups worker threads queue.
#include "log/print.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/boot.h"
#include "core/engine.h"
#include "log/log.h"
#include "platform/popup.h"

namespace {

constexpr size_t kFormatBufferSize = 4096;
// A warning repeated under one key reaches the log at most this often.
constexpr uint32_t kRepeatIntervalMs = 1000;

// Shared by every message, under PRINT.
char g_format_buffer[kFormatBufferSize];
// Popup texts shown in this run (each is shown once), and popups queued by worker threads.
std::vector<std::string> g_shown_popups;
std::vector<std::pair<int, std::string>> g_pending_popups;
// When each repeating warning was last logged.
std::map<std::string, uint32_t> g_repeat_logged;

// Formats into the shared buffer: the formatter's count, or -1 when the text was cut.
int FormatShared(const char* format, va_list args) {
  int length = vsnprintf(g_format_buffer, sizeof g_format_buffer, format ? format : "", args);
  if (length < 0) {
    g_format_buffer[0] = '\0';
    return length;
  }
  return length >= static_cast<int>(sizeof g_format_buffer) ? -1 : length;
}

int LogMessage(int level, const char* format, va_list args) {
  if (level < g_core.logging_verbose_level) return 0;
  EngineMutexScope lock(KD_MUTEX_PRINT);
  int result = FormatShared(format, args);
  KDI_LogAppendLine(level, g_format_buffer);
  return result;
}

// The program's flag decides once CoreInit has handed it the configuration's; until then (the
// configuration, the identity checks) the configuration's own developer mode does.
bool InDeveloperMode() {
  if (!g_program) return false;
  return g_program->parameters.developer_mode || (!g_core.ready && g_core.developer_mode);
}

// How a popup reached this point: a first report, or a repeat that only the log takes.
enum class PopupUse { kShow, kLogOnly };

int PrintPopupV(int level, PopupUse use, const char* format, va_list args) {
  if (level < g_core.logging_verbose_level || !g_program) return 0;
  std::string text;
  bool show = false;
  {
    EngineMutexScope lock(KD_MUTEX_PRINT);
    FormatShared(format, args);
    text = g_format_buffer;
    // Held until the log starts, so popups of the configuration reach the log too.
    KDI_LogAppendLine(level, ("[POPUP] " + text).c_str());
    if (use == PopupUse::kShow && InDeveloperMode()) {
      for (const std::string& shown : g_shown_popups)
        if (shown == text) return 1;
      g_shown_popups.push_back(text);
      show = true;
    }
  }
  if (!show) return use == PopupUse::kShow ? 0 : 1;
  if (KD_IsMainThread()) return KDI_ShowPopupUnlogged(level, text.c_str());
  // Only the main thread shows dialogs: the next frame shows this one.
  EngineMutexScope lock(KD_MUTEX_PRINT);
  g_pending_popups.emplace_back(level, std::move(text));
  return 4;
}

}  // namespace

extern "C" int KD_Print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  int result = LogMessage(KD_LOG_INFO, format, args);
  va_end(args);
  return result;
}

extern "C" int KD_PrintEx(int level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int result = LogMessage(level, format, args);
  va_end(args);
  return result;
}

// Outside developer mode the text is logged and no popup is shown (result 0).
extern "C" int KD_PrintPopup(int level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int result = PrintPopupV(level, PopupUse::kShow, format, args);
  va_end(args);
  return result;
}

int KDI_PrintPopupRepeating(const char* key, int level, const char* format, ...) {
  uint32_t now = KDI_Milliseconds();
  PopupUse use = PopupUse::kShow;
  {
    EngineMutexScope lock(KD_MUTEX_PRINT);
    auto found = g_repeat_logged.find(key);
    if (found != g_repeat_logged.end()) {
      if (now - found->second < kRepeatIntervalMs) return 1;
      use = PopupUse::kLogOnly;
    }
    g_repeat_logged[key] = now;
  }
  va_list args;
  va_start(args, format);
  int result = PrintPopupV(level, use, format, args);
  va_end(args);
  return result;
}

void KDI_ForgetRepeatingWarnings() {
  EngineMutexScope lock(KD_MUTEX_PRINT);
  g_repeat_logged.clear();
}

void KDI_ShowPendingPopups() {
  std::vector<std::pair<int, std::string>> pending;
  {
    EngineMutexScope lock(KD_MUTEX_PRINT);
    if (g_pending_popups.empty()) return;
    pending.swap(g_pending_popups);
  }
  for (const auto& popup : pending) KDI_ShowPopupUnlogged(popup.first, popup.second.c_str());
}
