// CoreInit: window, renderer, input and sound implementations, then the program's OnInit.
#include <cstdio>

#include "core/boot.h"
#include "core/config.h"
#include "core/engine.h"
#include "core/resolution.h"
#include "log/print.h"
#include "platform/plugin_loader.h"
#include "platform/popup.h"
#include "platform/window.h"
#include "resources/null_sound.h"

namespace {

// The log gets the library name, the popup the requested display mode. The caller destroys the
// window only after this returns.
void ReportRendererFailure() {
  const char* library = g_core.rendimp_library ? g_core.rendimp_library : "";
  KD_PrintEx(KD_LOG_ERROR,
             "Unable to initialize the renderer ('%s'). Tried all listed renderers but was unable to initialize any.\n",
             library);
  char text[1024];
  snprintf(text, sizeof text,
           "Unable to initialize the graphics (%dx%d %s). Please try restarting the application.\n"
           "If that doesn't help, consider updating your display adapter driver software.\n"
           "For more information on how to do this, please see your hardware \nmanufacturer's support page.",
           static_cast<int>(g_core.requested.width), static_cast<int>(g_core.requested.height),
           g_core.requested.windowed ? "windowed" : "fullscreen");
  KDI_Popup(KD_POPUP_ERROR, text);
}

// Binding goes by the library names, initialising by inputimps. The loops are separate so that the
// first Init runs only after all the bind calls; empty slots are skipped in both.
void StartInputImplementations() {
  for (int i = 0; i < KD_MAX_INPUT_IMPS; ++i) {
    if (g_core.inputimp_libraries[i]) KDI_BindInput(g_core.inputimp_libraries[i]);
  }
  for (int i = 0; i < g_core.inputimp_count && i < KD_MAX_INPUT_IMPS; ++i) {
    if (g_core.inputimps[i]) g_core.inputimps[i]->Init(&g_core);
  }
}

// Missing sound does not stop the start: each path assigns g_core.soundimp, falling back to the
// null implementation. A program must be bound, since its parameters are read first.
void StartSound() {
  if (g_program->parameters.no_sound) {
    KD_PrintEx(KD_LOG_SYSTEM, "Sounds disabled. Null Sound Implementation in use.\n");
    g_core.soundimp = KDI_NullSoundImp();
    return;
  }
  SoundImp* sound = g_core.soundimp_library ? KDI_BindSound(g_core.soundimp_library) : nullptr;
  // Init runs before the assignment, so an implementation that fails it does not become the
  // engine's sound.
  if (sound && sound->Init(&g_core, &g_render_parameters)) {
    g_core.soundimp = sound;
    KD_PrintEx(KD_LOG_SYSTEM, "SoundImp initialized.\n");
    return;
  }
  KD_PrintEx(KD_LOG_WARNING, "No Sound Implementation available.\n");
  g_core.soundimp = KDI_NullSoundImp();
}

// Settings flow both ways before OnInit: developer mode and locale go to the program, which can
// read them there, and its reference_counting goes to the core.
void InitializeProgram() {
  ProgramInterface* program = g_program;
  program->parameters.developer_mode = g_core.developer_mode;
  program->parameters.locale = g_core.locale;
  g_core.reference_counting = program->parameters.reference_counting;

  KD_Print("Initializing Program '%.*s'..\n", static_cast<int>(sizeof program->title), program->title);
  // A program without OnInit has nothing to set up: it counts as initialised.
  bool initialised = program->OnInit ? program->OnInit() != 0 : true;
  // A failed OnInit leaves program_initialised unset and shows a popup, but KDI_CoreInit still
  // goes on and returns true.
  if (initialised) {
    g_core.program_initialised = 1;
  } else {
    KD_PrintPopup(KD_LOG_ERROR, "Program initialization failed.\n");
  }
}

}  // namespace

// Only a failed window or renderer gives false, and a failed renderer takes the window down again.
// The program comes last, so its OnInit finds window, renderer, input and sound already started.
bool KDI_CoreInit() {
  KD_PrintEx(KD_LOG_SYSTEM, "Endianness: %d.\n", KD_ENDIANNESS_MARKER);
  KDI_SetupAutoscale();

  if (!KDI_CreateGameWindow()) {
    KD_PrintPopup(KD_LOG_ERROR, "Unable to create window. Please try rebooting your system.\n");
    return false;
  }
  if (!KDI_InitRenderer()) {
    ReportRendererFailure();
    KDI_DestroyGameWindow();
    return false;
  }
  StartInputImplementations();
  StartSound();
  InitializeProgram();

  g_core.show_fps = KDI_IsFeatureOn("SHOW_FPS") ? 1 : 0;
  g_core.stereo = KDI_IsFeatureOn("RENDER_STEREO") ? 1 : 0;
  // Set last: KDI_Frame returns at once while this is 0, so no frame runs on a half-started
  // engine.
  g_core.ready = 1;
  return true;
}
