// Applying a display change after the frame's present, and turning the sound back on.
#include <string.h>

#include "core/boot.h"
#include "core/engine.h"
#include "core/frame.h"
#include "core/resolution.h"
#include "log/print.h"
#include "platform/events.h"
#include "platform/input_state.h"
#include "platform/plugin_loader.h"
#include "platform/window.h"
#include "resources/null_sound.h"
#include "resources/sound_loading.h"

namespace {

constexpr const char* kReinitFailed = "Reinitialization failed. Please restart the application.\n";

void SendDisplayReinitEvent() {
  ProgramEvent event;
  memset(&event, 0, sizeof event);
  event.type = KD_EVENT_DISPLAY_REINIT;
  event.input.index = 1;
  KDI_DispatchEvent(event);
}

bool SameDisplay(const ProgramParameters& a, const ProgramParameters& b) {
  return a.width == b.width && a.height == b.height && (a.windowed != 0) == (b.windowed != 0);
}

// The requested parameters are now the display's. With autoscaling the program keeps drawing in
// its reference size: the screen transform maps that onto whatever the display became.
void AdoptRequestedParameters() {
  g_render_parameters = g_core.requested;
  ProgramInterface* program = g_program;
  if (!program) return;
  if (!g_core.autoscale) {
    program->parameters.width = g_core.requested.width;
    program->parameters.height = g_core.requested.height;
  }
  program->parameters.windowed = g_core.requested.windowed;
}

bool ChangeModeInPlace() {
  // The host's lock order: registries before GFX_HW.
  EngineMutexScope bitmaps(KD_MUTEX_GET_BITMAP);
  EngineMutexScope sounds(KD_MUTEX_GET_SOUND);
  EngineMutexScope hardware(KD_MUTEX_GFX_HW);
  RendImp* renderer = g_rendimp;
  if (!renderer || !renderer->ChangeDisplayMode(g_core.requested.width, g_core.requested.height,
                                                g_core.requested.windowed != 0))
    return false;
  AdoptRequestedParameters();
  return true;
}

// The renderer could not switch in place: a new window and a new device. False when the display
// could not be brought back; the host then quits after this frame.
bool RecreateDisplay() {
  KDI_ShutdownRenderer();
  {
    EngineMutexScope hardware(KD_MUTEX_GFX_HW);
    KDI_DestroyGameWindow();
    AdoptRequestedParameters();
    if (!KDI_CreateGameWindow()) return false;
  }
  return KDI_InitRenderer();
}

const char* ModeName(const ProgramParameters& parameters) { return parameters.windowed ? "w" : "fs"; }

}  // namespace

void KDI_ApplyReinit() {
  SendDisplayReinitEvent();
  if (!ChangeModeInPlace() && !RecreateDisplay()) {
    // Running on without a window or a renderer would only show nothing: end cleanly instead.
    KD_PrintPopup(KD_LOG_ERROR, "%s", kReinitFailed);
    KD_Quit();
    return;
  }
  KDI_ComputeAutoscale();
  KDI_ClearKeyRange(0, 255);
  KDI_ClearKeyRange(KD_CODE_MOUSE_BUTTON_LEFT, KD_CODE_MOUSE_BUTTON_LEFT + 7);
  SendDisplayReinitEvent();
}

void KDI_ReinitSound() {
  ProgramInterface* program = g_program;
  if (program) g_render_parameters.no_sound = program->parameters.no_sound;
  SoundImp* current = g_core.soundimp;
  if (current) current->Shutdown();

  SoundImp* sound = g_core.soundimp_library ? KDI_BindSound(g_core.soundimp_library) : nullptr;
  if (sound && sound->Init(&g_core, &g_render_parameters)) {
    g_core.soundimp = sound;
    KD_PrintEx(KD_LOG_SYSTEM, "SoundImp initialized.\n");
  } else {
    KD_PrintEx(KD_LOG_WARNING, "No Sound Implementation available.\n");
    g_core.soundimp = KDI_NullSoundImp();
  }

  // The music ended with the implementation that played it.
  g_core.music_playing = 0;

  // Sounds the program holds are loaded into the new implementation. Hibernating sounds wait
  // until they are asked for again (loading them now would load them twice then), and
  // placeholders are never loaded.
  int32_t count = g_core.sound_count < KD_MAX_SOUNDS ? g_core.sound_count : KD_MAX_SOUNDS;
  for (int32_t i = 0; i < count; ++i) {
    Sound* sound_record = &g_core.sounds[i];
    if (!sound_record->name || sound_record->name[0] == '!' || !(sound_record->cache_mode & CACHE_GPUMEM)) continue;
    if (!KDI_ResolveAndLoadSound(sound_record))
      KD_PrintEx(KD_LOG_WARNING, "Unable to reload sound '%s'\n", sound_record->name);
  }
}

void KDI_ApplyPendingReinit() {
  g_core.reinit_requested = 0;
  KDI_NormaliseRenderParameters(&g_core.requested);
  KDI_NormaliseRenderParameters(&g_render_parameters);

  ProgramInterface* program = g_program;
  if (g_render_parameters.no_sound == 1 && g_core.requested.no_sound == 0) {
    // The program's flag first: the new sound implementation is started with it.
    if (program) program->parameters.no_sound = g_core.requested.no_sound;
    KDI_ReinitSound();
  }

  if (g_core.external_window || SameDisplay(g_render_parameters, g_core.requested)) return;
  KD_PrintEx(KD_LOG_SYSTEM, "Applying ReInit: %dx%d (%s) -> %dx%d (%s)\n", static_cast<int>(g_render_parameters.width),
             static_cast<int>(g_render_parameters.height), ModeName(g_render_parameters),
             static_cast<int>(g_core.requested.width), static_cast<int>(g_core.requested.height),
             ModeName(g_core.requested));
  KDI_ApplyReinit();
}
