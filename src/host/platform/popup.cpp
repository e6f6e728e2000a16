// Popups: message boxes for notices, warnings and errors. Cancel in a warning or error ends the
// process at once with exit code -1; the log is complete up to that moment because every line is
// written and closed as it is logged.
#include "platform/popup.h"

#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/config.h"
#include "core/engine.h"
#include "log/print.h"
#include "platform/message_box.h"

namespace {

struct PopupJob {
  int type;
  char* text;
};

bool NonBlockingPopups() { return KDI_IsFeatureOn("NON_BLOCKING_POPUPS"); }

void RunPopupJob(void* argument) {
  PopupJob* job = static_cast<PopupJob*>(argument);
  KDI_ShowPopupMessageBox(job->type, job->text);
  free(job->text);
  free(job);
}

// Starts a "Popup" thread that shows the box; false when it could not be started.
bool StartPopupThread(int type, const char* text) {
  PopupJob* job = static_cast<PopupJob*>(malloc(sizeof(PopupJob)));
  if (!job) return false;
  job->type = type;
  job->text = strdup(text ? text : "");
  if (job->text && KD_CreateThread("Popup", RunPopupJob, job, 0) != -1) return true;
  free(job->text);
  free(job);
  return false;
}

}  // namespace

int KDI_ShowPopupMessageBox(int type, const char* text) {
  char caption[512 + 16];
  const char* title = g_core.ready && g_program ? g_program->title : "KALDE";
  snprintf(caption, 512, "%s", title);
  bool non_blocking = NonBlockingPopups();
  void* owner = non_blocking ? static_cast<void*>(GetDesktopWindow()) : g_core.window;
  UINT flags = MB_OK;
  if (type == KD_POPUP_WARNING) {
    strcat(caption, " Warning");
    flags = MB_OKCANCEL | MB_ICONWARNING;
  } else if (type == KD_POPUP_ERROR) {
    strcat(caption, " Error");
    flags = MB_OKCANCEL | MB_ICONERROR;
  } else if (type == KD_POPUP_ERROR_YES_NO) {
    strcat(caption, " Error");
    flags = MB_YESNOCANCEL | MB_ICONERROR;
  }
  int answer = KDI_ShowMessageBox(text ? text : "", caption, flags, owner);
  if (answer == IDCANCEL && type >= KD_POPUP_WARNING && type <= KD_POPUP_ERROR_YES_NO) {
    KD_PrintEx(KD_LOG_SYSTEM, "Cancel chosen in popup '%s': ending the process.\n", caption);
    fflush(nullptr);  // files the program left open keep what it wrote
    ExitProcess(static_cast<UINT>(-1));
  }
  if (type == KD_POPUP_WARNING || type == KD_POPUP_ERROR) return answer == IDOK ? 4 : 1;
  if (type == KD_POPUP_ERROR_YES_NO) return answer == IDYES ? 5 : answer == IDNO ? 6 : 1;
  return 1;
}

int KDI_ShowPopupUnlogged(int type, const char* text) {
  // Off the main thread the logged line is all there is.
  if (!KD_IsMainThread()) return 4;
  if (g_core.ready && NonBlockingPopups() && StartPopupThread(type, text)) return 1;
  return KDI_ShowPopupMessageBox(type, text);
}

int KDI_Popup(int type, const char* text) {
  int level = type == KD_POPUP_ERROR_YES_NO ? KD_LOG_ERROR : type;
  KD_PrintEx(level, "%s", text ? text : "");
  return KDI_ShowPopupUnlogged(type, text);
}
