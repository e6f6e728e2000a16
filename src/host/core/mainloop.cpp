// The main loop: message pump, frame pacing and frames until quit is set.
#include <windows.h>

#include "core/boot.h"
#include "core/engine.h"
#include "core/frame.h"
#include "platform/message_box.h"
#include "platform/window.h"

namespace {

void PumpMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) {
    // A quit message ends this pump only; the loop ends once the quit flag is set.
    if (GetMessageA(&message, nullptr, 0, 0) <= 0) break;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

int32_t FrameInterval() {
  ProgramInterface* program = g_program;
  return program ? program->parameters.frame_interval : 8;
}

// Sleeps in 1 ms steps until 2 ms before the frame is due, then spins for the rest. The interval
// is read on every pass, so a change takes effect at once. Returns the clock at the frame start.
uint32_t WaitForFrame(uint32_t last) {
  for (;;) {
    uint32_t now = KDI_Milliseconds();
    int32_t waited = static_cast<int32_t>(now - last);
    int32_t interval = FrameInterval();
    if (waited < interval - 2) Sleep(1);
    if (waited >= interval) return now;
  }
}

}  // namespace

int KDI_MainLoop(void* instance) {
  g_instance = instance;
  if (!KDI_CoreInit()) {
    KDI_ShowMessageBox("Core initialization failed.", "KALDE", MB_OK | MB_ICONWARNING);
    return KD_EXIT_CORE_INIT_FAILED;
  }
  KDI_LoadCursors();
  g_core.raw_mouse_input = 0;
  if (g_program && g_program->parameters.multi_input) g_core.raw_mouse_input = KDI_StartRawMouseInput() ? 1 : 0;

  // The time of the frame itself and of the inactive sleep counts toward the next interval.
  uint32_t last = KDI_Milliseconds();
  do {
    PumpMessages();
    uint32_t now = WaitForFrame(last);
    KDI_Frame(now - last);
    if (!g_core.window_active) Sleep(15);
    last = now;
  } while (!g_core.quit);

  KDI_CoreShutdown();
  return KD_EXIT_NORMAL;
}
