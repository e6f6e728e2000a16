// Print, PrintEx and PrintPopup (kd entries 0 to 2), and the popups worker threads queue.
#include "log/print.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <utility>
#include <vector>

#include "core/engine.h"
#include "log/log.h"
#include "platform/popup.h"

namespace {

constexpr size_t kFormatBufferSize = 4096;

// Shared by every message, under PRINT.
char g_format_buffer[kFormatBufferSize];
// Popup texts shown in this run (each is shown once), and popups queued by worker threads.
std::vector<std::string> g_shown_popups;
std::vector<std::pair<int, std::string>> g_pending_popups;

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

bool ProgramInDeveloperMode() { return g_program && g_program->parameters.developer_mode; }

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

extern "C" int KD_PrintPopup(int level, const char* format, ...) {
  if (level < g_core.logging_verbose_level || !ProgramInDeveloperMode()) return 0;
  std::string text;
  {
    EngineMutexScope lock(KD_MUTEX_PRINT);
    va_list args;
    va_start(args, format);
    FormatShared(format, args);
    va_end(args);
    text = g_format_buffer;
    // Before the engine is up a popup is shown, not logged.
    if (g_core.ready) KDI_LogAppendLine(level, ("[POPUP] " + text).c_str());
    if (ProgramInDeveloperMode()) {
      for (const std::string& shown : g_shown_popups)
        if (shown == text) return 1;
      g_shown_popups.push_back(text);
    }
  }
  if (KD_IsMainThread()) return KDI_Popup(level, text.c_str());
  // Only the main thread shows dialogs: the next frame shows this one.
  EngineMutexScope lock(KD_MUTEX_PRINT);
  g_pending_popups.emplace_back(level, std::move(text));
  return 4;
}

void KDI_ShowPendingPopups() {
  std::vector<std::pair<int, std::string>> pending;
  {
    EngineMutexScope lock(KD_MUTEX_PRINT);
    if (g_pending_popups.empty()) return;
    pending.swap(g_pending_popups);
  }
  for (const auto& popup : pending) KDI_Popup(popup.first, popup.second.c_str());
}
