// The host's engine core brought up by hand around gfx_d3d8, for benchmarks that drive the drawing
// front and the plug-in side by side in one process (header only: benchmarks link the host library
// but not the test harness).
#pragma once

#include <windows.h>

#include <stdio.h>

#include "core/engine.h"
#include "core/kd_table.h"
#include "data/mutexes.h"
#include "data/threads.h"
#include "draw/draw.h"
#include "draw/transform.h"
#include "harness/plain_window.h"

namespace kalde_test {

inline double BenchNow() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

inline void PumpBenchMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
}

// Threads, mutexes, the kd table and the drawing defaults, then gfx_d3d8.dll (beside the benchmark)
// started on a new width x height window and registered as the host's ready renderer, drawing in
// white. Null (with the reason printed) when the plug-in or its device does not start.
inline RendImp* StartBenchRenderer(const char* title, int width, int height, HWND* window_out) {
  KDI_InitThreads();
  KDI_CreateEngineMutexes();
  g_core.main_thread = GetCurrentThreadId();
  KDI_BuildEngineInterface();
  g_kd = &g_kd_table;
  g_core.kd = g_kd;
  g_core.screen = &g_screen;
  KDI_SetDrawingDefaults();

  HWND window = OpenPlainWindow(title, width, height);
  *window_out = window;
  g_core.window = window;
  HMODULE library = LoadLibraryA("gfx_d3d8.dll");
  auto get = library ? reinterpret_cast<KdRendImpGetInterfaceFn>(
                           reinterpret_cast<void*>(GetProcAddress(library, KD_RENDIMP_EXPORT_NAME)))
                     : nullptr;
  RendImp* renderer = get ? get() : nullptr;
  if (!renderer) {
    fprintf(stderr, "gfx_d3d8.dll (beside the benchmark) could not be loaded\n");
    return nullptr;
  }
  g_rendimp = renderer;
  g_core.rendimp = renderer;
  renderer->SetEngineInterface(g_kd);
  g_render_parameters.width = width;
  g_render_parameters.height = height;
  g_render_parameters.windowed = 1;
  if (!renderer->Init(g_kd, &g_core, &g_render_parameters)) {
    fprintf(stderr, "gfx_d3d8 did not start a device\n");
    return nullptr;
  }
  g_core.pixel_order = renderer->GetPixelOrder();
  KD_SetPerspective(0.1f, 0.5f, 1.0f);
  g_core.renderer_ready = 1;
  KD_SetAlpha(1);
  KD_SetColor(1, 1, 1);
  return renderer;
}

}  // namespace kalde_test
