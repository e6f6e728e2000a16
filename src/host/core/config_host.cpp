// The configuration's context in the running host: the engine's records, file system, log,
// popups and plug-in loader.
#include <windows.h>

#include "core/config.h"
#include "core/engine.h"
#include "data/data_host.h"
#include "data/extension_calls.h"
#include "data/system_info.h"
#include "fs/paths.h"
#include "platform/plugin_loader.h"
#include "platform/popup.h"

namespace {

const char* AskLanguage() { return KD_ExtensionCall("GetLanguage", nullptr); }

void ShowErrorPopup(const char* text) { KDI_Popup(KD_POPUP_ERROR, text); }

// No shutdown: nothing has been started that would need one.
void EndProcess(int code) { ExitProcess(static_cast<UINT>(code)); }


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
