// CoreShutdown: everything the start built is released in a fixed order.
#include "core/boot.h"
#include "core/engine.h"
#include "core/program_binding.h"
#include "fs/files.h"
#include "log/log.h"
#include "log/print.h"
#include "platform/plugin_loader.h"
#include "platform/window.h"
#include "resources/bitmaps.h"
#include "resources/fonts.h"
#include "resources/sounds.h"

namespace {

// Worker threads get 60 x 50 ms to end.
constexpr int kThreadWaitAttempts = 60;
constexpr int kThreadWaitIntervalMs = 50;

void ClearCountedByGet(Bitmap* bitmap) { bitmap->flags &= static_cast<uint8_t>(~KD_BITMAP_COUNTED_BY_GET); }
void ClearCountedByGet(Sound* sound) { sound->flags &= static_cast<uint8_t>(~KD_RESOURCE_COUNTED_BY_GET); }
void ClearCountedByGet(Font* font) { font->flags &= static_cast<uint8_t>(~KD_RESOURCE_COUNTED_BY_GET); }

// Releases every record in use. With reference counting, records still referenced are reported
// and released completely; records at 0 are hibernating and stay as they are.
template <typename Record>
void ReleaseRecords(Record* records, int32_t count, int32_t capacity, const char* kind, void (*release)(Record*)) {
  if (count > capacity) count = capacity;
  bool counting = KDI_ReferenceCountingOn();
  for (int32_t i = 0; i < count; ++i) {
    Record* record = &records[i];
    if (!record->name) continue;
    if (counting) {
      if (record->ref_count == 0) continue;
      KD_PrintEx(KD_LOG_WARNING, "%s '%s' Reference count %d at exit, releasing...\n", kind, record->name,
                 static_cast<int>(record->ref_count));
      record->ref_count = 1;
      ClearCountedByGet(record);
    }
    release(record);
  }
}

void ShutdownInputImplementations() {
  for (int32_t i = 0; i < g_core.inputimp_count && i < KD_MAX_INPUT_IMPS; ++i) {
    if (g_core.inputimps[i]) g_core.inputimps[i]->Shutdown();
  }
}

}  // namespace

void KD_Quit() {
  g_core.quit = 1;
  ProgramInterface* program = g_program;
  if (program) program->parameters.quit_requested = 1;
}

void KDI_CoreShutdown() {
  if (!g_kd) return;
  KD_PrintEx(KD_LOG_SYSTEM, "KALDE Shutdown.\n");
  KD_Quit();

  KD_PrintEx(KD_LOG_SYSTEM, "Waiting for threads to exit... (%d threads)\n", static_cast<int>(KDI_LiveThreadCount()));
  int32_t left = KDI_WaitForThreads(kThreadWaitAttempts, kThreadWaitIntervalMs);
  if (left > 0) KD_PrintEx(KD_LOG_WARNING, "Time out: %d threads left running!\n", static_cast<int>(left));

  ProgramInterface* program = g_program;
  if (g_core.program_initialised && program && program->OnExit) program->OnExit();
  g_core.program_initialised = 0;

  ReleaseRecords(g_core.bitmaps, g_core.bitmap_count, KD_MAX_BITMAPS, "Bitmap", KD_ReleaseBitmap);

  KD_PrintEx(KD_LOG_INFO, "Releasing Input Implementations.\n");
  ShutdownInputImplementations();

  KD_PrintEx(KD_LOG_INFO, "Releasing sounds.\n");
  ReleaseRecords(g_core.sounds, g_core.sound_count, KD_MAX_SOUNDS, "Sound", KD_ReleaseSound);

  KD_PrintEx(KD_LOG_INFO, "Releasing fonts.\n");
  ReleaseRecords(g_core.fonts, g_core.font_count, KD_MAX_FONTS, "Font", KD_ReleaseFont);

  KD_PrintEx(KD_LOG_INFO, "Releasing Sound Implementation.\n");
  if (g_core.soundimp) g_core.soundimp->Shutdown();
  KDI_UnloadSound();

  KDI_ShutdownRenderer();
  KDI_UnloadRenderer();

  KDI_DestroyGameWindow();
  g_core.inputimp_count = 0;

  // Workers still running may be executing the program's code or holding engine mutexes:
  // unloading the library or destroying the locks under them would crash the process at exit.
  // They are left in place for the process end to take down.
  bool workers_left = KDI_LiveThreadCount() > 0;
  if (workers_left) {
    KD_PrintEx(KD_LOG_WARNING,
               "%d threads still running: the program library and the engine mutexes are kept until the process ends.\n",
               static_cast<int>(KDI_LiveThreadCount()));
  } else if (!g_core.fallback_program) {
    KDI_UnloadProgram();
  }

  KD_Print("Closing File Openers...\n");
  KDI_CloseFileOpeners();

  KDI_LogSummary();
  KDI_LogRelease();

  if (KDI_LiveThreadCount() == 0) {
    KDI_DestroyMutexes();
    KDI_FinishThreads();
  }
}
