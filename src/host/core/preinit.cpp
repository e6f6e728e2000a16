// PreInit: the engine's state, locks, file system, program, configuration, log and display
// choice, in the order every later step relies on.
#include <windows.h>

#include <cstring>

#include "core/boot.h"
#include "core/config.h"
#include "core/engine.h"
#include "core/kd_table.h"
#include "core/program_binding.h"
#include "core/resolution.h"
#include "data/extension_calls.h"
#include "data/system_info.h"
#include "draw/draw.h"
#include "font/text.h"
#include "fs/paths.h"
#include "image/image_loader.h"
#include "log/log.h"
#include "log/print.h"
#include "platform/plugin_loader.h"
#include "resources/resource_usage.h"

namespace {

// Brings the engine from zeroed globals to a bound program with a settled display size, in one
// fixed sequence run by KDI_PreInit. The globals are cleared first and the defaults written after,
// since clearing later would wipe them. The kd table is filled before the program is bound,
// because binding hands out its address. Configuration, identity, log, parameter check and
// orientation follow, each working on what the earlier steps left in g_core, g_screen and the
// program's record.
void SetCoreDefaults(void* external_window) {
  g_core.kd = g_kd;
  g_core.screen = &g_screen;
  g_core.logging_verbose_level = KD_LOG_INFO;
  g_core.console_toggle_key = -89;
  g_core.console_option = 1;
  g_core.endianness = KD_ENDIANNESS_MARKER;
  g_core.orientation_mode = 12;
  g_core.current_orientation = KD_ORIENTATION_LANDSCAPE_RIGHT;
  g_core.target_orientation = KD_ORIENTATION_LANDSCAPE_RIGHT;
  g_core.default_cache_mode = CACHE_GPUMEM;
  g_core.default_pack_mode = PAD_TRANSPARENT;
  KDI_SetDrawingDefaults();
  KDI_SetTextDefaults();
  if (external_window) {
    g_core.window = external_window;
    g_core.external_window = 1;
  }
}

// Clears all of g_screen, so it has to run before KDI_ResolveOrientation, which reads the desktop
// size and stores the native size and orientation there.
void StoreDesktopSize() {
  memset(&g_screen, 0, sizeof g_screen);
  g_screen.desktop_width = GetSystemMetrics(SM_CXSCREEN);
  g_screen.desktop_height = GetSystemMetrics(SM_CYSCREEN);
}

}  // namespace

bool KDI_PreInit(void* external_window) {
  KDI_InitThreads();

  memset(&g_core, 0, sizeof g_core);
  memset(&g_kd_table, 0, sizeof g_kd_table);
  memset(&g_render_parameters, 0, sizeof g_render_parameters);
  // Set before SetCoreDefaults, which copies this pointer into g_core.kd.
  g_kd = &g_kd_table;
  KDI_BuildEngineInterface();
  SetCoreDefaults(external_window);

  g_core.main_thread = GetCurrentThreadId();
  g_core.start_time = KDI_Milliseconds();

  KDI_CreateEngineMutexes();
  KDI_InitSystemInfo();
  KDI_SetConsoleExtensionHandler(KDI_ResourceUsageCall);
  KDI_StartFileSystem();

  // Past this line g_program is set, which the next line relies on. A library that is missing or
  // of another interface version does not return here at all: the process ends inside the call.
  if (!KDI_BindProgram()) return false;
  g_core.requested = g_program->parameters;

  // A missing prog.xml has been reported by its popup; the host goes on with the defaults.
  KDI_ReadConfiguration();

  KDI_CompleteIdentity();
  KDI_BuildUserDataPaths();

  StoreDesktopSize();

  KDI_StartLog();
  KD_PrintEx(KD_LOG_SYSTEM, "Logging Verbose Level set to %d.\n", static_cast<int>(g_core.logging_verbose_level));

  KDI_EnforceSingleInstance();
  KDI_LoadRenderer();
  KDI_CheckParametersBeforeVideo();
  KDI_MountPackages();
  // Runs after the parameter check because it reads, and may rewrite, the size which that check
  // left in the program's parameters.
  KDI_ResolveOrientation();

  g_core.program = g_program;
  KD_AddSearchPath(KD_GetPath(KD_TARGET_PROGRAM, "%s", ""), 1);
  KD_AddSearchPath(KD_GetPath(KD_TARGET_SHARED_USER_DATA, "%s", ""), 1);

  g_print_reference_count_changes = KDI_IsFeatureOn("PRINT_REFERENCE_COUNT_CHANGES");
  g_core.hide_cursor = KDI_IsFeatureOn("HIDE_CURSOR") ? 1 : 0;

  KD_PrintEx(KD_LOG_SYSTEM, "KD Core PreInitialized.\n");

  if (!KDI_InitImageLoader()) {
    KD_PrintEx(KD_LOG_ERROR, "KALDE Image Loader unable to initialize.\n");
    return false;
  }
  return true;
}
