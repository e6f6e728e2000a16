// Render, input and sound implementation plug-ins: finding, binding, initialising, unloading.
#pragma once

#include "kalde/kalde.h"

// Binds the render implementation unless one is bound; then fills the kd table again and hands
// it to the renderer. False when no renderer could be bound.
bool KDI_LoadRenderer();
// Initialises the bound renderer with the requested parameters; false when it cannot start.
// After a successful start the stored depth and perspective are applied again, render targets
// are re-created, bitmaps uploaded again and font atlases rebuilt.
bool KDI_InitRenderer();
// Releases all hardware data and shuts the renderer down.
void KDI_ShutdownRenderer();
// Frees the render library and clears both renderer pointers.
void KDI_UnloadRenderer();
// Loads the named input implementation into EngineCore.inputimps; false when it is unusable.
bool KDI_BindInput(const char* name);
// Loads the named sound implementation; null when it cannot be bound.
SoundImp* KDI_BindSound(const char* name);
// Frees a loaded sound library and installs the null sound implementation.
void KDI_UnloadSound();

// A fullscreen size below 640x480, or any size while a forced variant is configured, runs
// windowed.
void KDI_NormaliseRenderParameters(ProgramParameters* parameters);

// Loads a plug-in library from "res://core/" or else "res://"; null when neither loads (the
// system's last error tells why). Returns an HMODULE.
void* KDI_LoadPluginLibrary(const char* name);
