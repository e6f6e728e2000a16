// The configuration's context in the running host: the engine's records, file system, log,
// popups and plug-in loader.
#include <windows.h>

#include <cstdio>

#include "core/config.h"
#include "core/engine.h"
#include "data/data_host.h"
#include "data/extension_calls.h"
#include "data/system_info.h"
#include "core/program_binding.h"
#include "fs/paths.h"
#include "log/log.h"
#include "platform/plugin_loader.h"
#include "platform/popup.h"

namespace {

const char* AskLanguage() { return KD_ExtensionCall("GetLanguage", nullptr); }

// A terminal that started the game sees the message too (the log may be off).
void ShowErrorPopup(const char* text) {
  fprintf(stderr, "kalde_host: %s", text);
  fflush(stderr);
  KDI_Popup(KD_POPUP_ERROR, text);
}

// No shutdown: nothing has been started that would need one. The log is started first, so the
// lines held since the start (the reason for ending) reach the log file.
void EndProcess(int code) {
  KDI_CompleteIdentity();
  KDI_BuildUserDataPaths();
  KDI_StartLog();
  ExitProcess(static_cast<UINT>(code));
}

}  // namespace

const ConfigContext* KDI_HostConfigContext() {
  static ConfigContext context;
  // Rebuilt on every call: the program is bound after the first use is possible.
  context.core = &g_core;
  context.program = g_program;
  context.platformId = g_system_info.platformId;
  context.screenSizeId = g_system_info.screenSizeId;
  context.registry = KDI_HostDatamanRegistry();
  context.loadRenderer = &KDI_LoadRenderer;
  context.getLanguage = &AskLanguage;
  context.errorPopup = &ShowErrorPopup;
  context.exitProcess = &EndProcess;
  context.addSearchPath = &KD_AddSearchPath;
  return &context;
}
