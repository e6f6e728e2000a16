// Stand-in until the game window lands: no window is made, and the host behaves as if it had
// one with the focus, so frames run at full pace.
#include "core/engine.h"
#include "platform/window.h"

bool KDI_CreateGameWindow() {
  g_core.window_active = 1;
  return true;
}
void KDI_DestroyGameWindow() {}
void KDI_LoadCursors() {}
bool KDI_StartRawMouseInput() { return false; }
void KD_SetCursor(const char*) {}
