// The game window gaining and losing the focus.
#include "core/engine.h"
#include "platform/events.h"
#include "platform/input_state.h"
#include "platform/window.h"

void KDI_SetActiveState(bool active) {
  if ((g_core.window_active != 0) == active) return;
  g_core.window_active = active ? 1 : 0;
  KDI_PostActivationEvent(active);
  RendImp* renderer = g_rendimp;
  if (renderer && g_core.renderer_ready) renderer->SetActive(active);
  // Once the host is quitting the input plug-ins may have been shut down already (the window
  // goes after them): they get no further calls.
  for (int32_t i = 0; !g_core.quit && i < g_core.inputimp_count && i < KD_MAX_INPUT_IMPS; ++i) {
    if (g_core.inputimps[i]) g_core.inputimps[i]->SetActive(active);
  }
  // Keys released while another window had the focus never sent their key-up here.
  KDI_ClearKeyRange(0, 254);
}
