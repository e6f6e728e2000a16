// The game window, its cursors and raw mouse input.
#pragma once

// CoreInit: creates the game window (or adopts the external one); false when it cannot be made.
bool KDI_CreateGameWindow();
void KDI_DestroyGameWindow();
// Main loop start: the named cursors.
void KDI_LoadCursors();
// Starts raw mouse input for several pointing devices; false when it is not available.
bool KDI_StartRawMouseInput();
// kd operation: shows one of the named cursors.
void KD_SetCursor(const char* name);
