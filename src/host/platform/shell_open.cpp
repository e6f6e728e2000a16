/*
 * Opens a target through a replaceable function pointer, which starts as the real shell call and
 * returns to it when null is set.
 */
#include "platform/shell_open.h"

#include <windows.h>
#include <shellapi.h>

namespace {

void OpenWithShell(const char* target) { ShellExecuteA(nullptr, "open", target, nullptr, nullptr, SW_SHOWNORMAL); }

KdShellOpenFn g_shell_open = OpenWithShell;

}  // namespace

void KDI_ShellOpen(const char* target) {
  if (target) g_shell_open(target);
}

void KDI_SetShellOpenForTests(KdShellOpenFn open) { g_shell_open = open ? open : OpenWithShell; }
