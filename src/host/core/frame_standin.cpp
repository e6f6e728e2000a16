// Stand-in until the full frame lands: under MAIN_LOOP the program updates and draws; there is no
// renderer, event delivery or resource queue yet.
#include "core/frame.h"

#include "core/engine.h"

void KDI_Frame(uint32_t elapsed_ms) {
  ProgramInterface* program = g_program;
  EngineMutexScope frame(KD_MUTEX_MAIN_LOOP);
  if (!program) return;
  float seconds = static_cast<float>(elapsed_ms) / 1000.0f;
  if (program->OnUpdate && seconds > 0.0f) program->OnUpdate(seconds);
  if (program->OnDraw) program->OnDraw(seconds);
}
