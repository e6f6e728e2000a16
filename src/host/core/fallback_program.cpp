// The built-in program used when prog.dll was built for another interface version: it gives the
// popup and the end of the process a valid program record. It paints the screen green.
#include <cstring>

#include "core/engine.h"
#include "core/program_binding.h"

namespace {

kd_bool FallbackInit() { return 1; }
void FallbackExit() {}
void FallbackUpdate(float) {}

void FallbackDraw(float) {
  KdTable* kd = g_kd;
  if (!kd) return;
  kd->SetAlpha(1.0f);
  kd->SetColor(1.0f, 1.0f, 1.0f);
  kd->SetBlendMode(BLEND_ALPHA);
  kd->Clear(0.0f, 1.0f, 0.0f);
}

int32_t FallbackEvent(ProgramEvent) { return 0; }

ProgramInterface MakeFallback() {
  ProgramInterface program;
  memset(&program, 0, sizeof program);
  program.interface_version = KD_INTERFACE_VERSION;
  program.parameters.windowed = 1;
  program.parameters.single_instance = 1;
  program.parameters.reference_counting = 1;
  program.OnInit = FallbackInit;
  program.OnExit = FallbackExit;
  program.OnUpdate = FallbackUpdate;
  program.OnDraw = FallbackDraw;
  program.OnEvent = FallbackEvent;
  return program;
}

ProgramInterface g_fallback = MakeFallback();

}  // namespace

ProgramInterface* KDI_FallbackProgram() { return &g_fallback; }
