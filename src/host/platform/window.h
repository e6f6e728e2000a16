// The game window, its cursors and raw mouse input.
#pragma once

#include <stdint.h>

// CoreInit: creates the game window (or adopts the external one); false when it cannot be made.
bool KDI_CreateGameWindow();
void KDI_DestroyGameWindow();
// Main loop start: the named cursors.
void KDI_LoadCursors();
// Starts raw mouse input for several pointing devices; false when it is not available.
bool KDI_StartRawMouseInput();
// Lists the mice again (a mouse was plugged in or out); nothing when raw input is not started.
void KDI_RefreshRawMouseInput();
// kd operation: shows one of the named cursors.
void KD_SetCursor(const char* name);

// The window class's procedure (HWND, UINT, WPARAM, LPARAM as plain integers so this header
// stays free of windows.h).
intptr_t KDI_WindowProcedure(void* window, uint32_t message, uintptr_t wparam, intptr_t lparam);
// The window gained (true) or lost the focus: the program, the renderer and the input
// implementations are told, and the key states 0 to 254 are cleared.
void KDI_SetActiveState(bool active);
// A WM_INPUT message's raw input handle.
void KDI_HandleRawInput(void* raw_input);

// The host's own pictures, drawn in code: the window icon and the two custom cursors.
void* KDI_CreateHostIcon();
void* KDI_CreateFingerPointCursor();
void* KDI_CreateSamplePipetCursor();
