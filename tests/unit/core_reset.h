// A clean core record for tests that drive the host's shared state: everything zero except what the
// test set-up made before (mutexes, the main thread, search paths), with the kd table built and
// the core pointing at it and at the screen record.
#pragma once

#include <cstring>
#include <memory>

#include "core/engine.h"
#include "core/kd_table.h"

namespace kalde_core_test {

inline void ResetCoreKeepingThreads() {
  std::unique_ptr<EngineCore> fresh(new EngineCore());
  memcpy(fresh->named_mutexes, g_core.named_mutexes, sizeof fresh->named_mutexes);
  fresh->program_mutexes = g_core.program_mutexes;
  fresh->search_paths = g_core.search_paths;
  fresh->main_thread = g_core.main_thread;
  g_core = *fresh;
  KDI_BuildEngineInterface();
  g_kd = &g_kd_table;
  g_core.kd = g_kd;
  g_core.screen = &g_screen;
}

}  // namespace kalde_core_test
