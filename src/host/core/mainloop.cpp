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

// Frame starts are timed on the high-resolution counter: the millisecond clock alone would let each
// start drift by up to a millisecond either way of its time, which a game sees as uneven motion.
struct FrameClock {
  int64_t frequency = 0;
  int64_t last = 0;  // counter at the start of the previous frame
};

int64_t Counter() {
  LARGE_INTEGER value;
  QueryPerformanceCounter(&value);
  return value.QuadPart;
}

// Sleeps in 1 ms steps until 2 ms before the frame is due, then spins for the rest: giving the
// processor away that close to the frame can cost a whole scheduler slice. The interval is read on
// every pass, so a change takes effect at once. Returns the whole milliseconds since the previous
// frame start.
int32_t WaitForFrame(FrameClock& clock) {
  for (;;) {
    int64_t now = Counter();
    int64_t waited_us = (now - clock.last) * 1000000 / clock.frequency;
    int64_t interval_us = static_cast<int64_t>(FrameInterval()) * 1000;
    if (waited_us < interval_us - 2000) {
      Sleep(1);
    } else if (waited_us >= interval_us) {
      clock.last = now;
      return static_cast<int32_t>(waited_us / 1000);
    } else {
      YieldProcessor();
    }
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
  FrameClock clock;
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  clock.frequency = frequency.QuadPart > 0 ? frequency.QuadPart : 1;
  clock.last = Counter();
  do {
    PumpMessages();
    int32_t elapsed_ms = WaitForFrame(clock);
    KDI_Frame(elapsed_ms);
    if (!g_core.window_active) Sleep(15);
  } while (!g_core.quit);

  KDI_CoreShutdown();
  return KD_EXIT_NORMAL;
}
