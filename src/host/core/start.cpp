// What the Windows entry point runs: the process-wide set-up, PreInit and the main loop.
#include <windows.h>
#include <mmsystem.h>

#include <cstdlib>
#include <cstring>

#include "core/boot.h"
#include "core/engine.h"
#include "platform/popup.h"

namespace {

const char kPreInitFailedText[] =
    "Failed to initialize the application. You can try the following: 1) Reboot your system, 2) Update your "
    "drivers, 3) Restart the application.\n\nSee generated log for details.";

}  // namespace

uint32_t KDI_Milliseconds() { return timeGetTime(); }

int KDI_Run(void* instance, const char* command_line) {
  // A 1 ms timer period keeps frame starts within about a millisecond of their time. It is left
  // in place at exit: the system drops it with the process.
  timeBeginPeriod(1);
  g_instance = nullptr;
  g_command_line = strdup(command_line ? command_line : "");
  if (!KDI_PreInit(nullptr)) {
    KDI_Popup(KD_POPUP_ERROR, kPreInitFailedText);
    return KD_EXIT_NORMAL;
  }
  return KDI_MainLoop(instance);
}
