// Stand-in until the plug-in loader lands: no plug-in is ever bound, and initialising nothing
// succeeds so frames run without a renderer.
#include "core/engine.h"
#include "platform/plugin_loader.h"
#include "resources/null_sound.h"

bool KDI_LoadRenderer() { return false; }
bool KDI_InitRenderer() { return true; }
void KDI_ShutdownRenderer() {}
void KDI_UnloadRenderer() {}
bool KDI_BindInput(const char*) { return false; }
SoundImp* KDI_BindSound(const char*) { return nullptr; }
void KDI_UnloadSound() { g_core.soundimp = KDI_NullSoundImp(); }
