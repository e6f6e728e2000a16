/*
 * Gets a file path from the user: the test hook may answer first, otherwise the system dialog
 * runs, and both fill a local buffer that is copied to the caller only on acceptance.
 */
#include "platform/file_dialogs.h"

#include <windows.h>
#include <commdlg.h>
#include <stdio.h>

#include "core/engine.h"
#include "platform/popup_test_hook.h"

bool KDI_RunFileDialog(bool open, const char* filter, char* path, size_t size) {
  if (!path || size == 0) return false;
  char chosen[MAX_PATH] = "";
  int answer = 0;
  if (KDI_TestDialogAnswer(open ? "Open" : "Save As", chosen, sizeof chosen, &answer)) {
    if (answer != IDOK) return false;
  } else {
    OPENFILENAMEA dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = static_cast<HWND>(g_core.window);
    dialog.lpstrFilter = filter;
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = chosen;
    dialog.nMaxFile = sizeof chosen;
    dialog.Flags = OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | (open ? OFN_FILEMUSTEXIST : 0);
    // After a cancel or a failure the caller's path keeps its old contents.
    if (!(open ? GetOpenFileNameA(&dialog) : GetSaveFileNameA(&dialog))) return false;
  }
  snprintf(path, size, "%s", chosen);
  return true;
}
