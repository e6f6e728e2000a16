// One frame of the main loop, and the reinitialisation of the display and the sound after it.
#pragma once

#include <stdint.h>

// Runs one frame with the milliseconds elapsed since the previous one (negative when the clock
// went backwards); main thread only. Nothing happens before CoreInit completed.
void KDI_Frame(int32_t elapsed_ms);

// The matrix that maps program coordinates onto the back buffer for one render pass: centred,
// turned by the screen rotation when the program and the screen disagree on orientation, and
// scaled when autoscaling is on. Row by row, translation in elements 3, 7 and 11.
void KDI_ScreenTransform(float matrix16[16]);

// After the frame's present: applies a display change the program asked for (kd entry 21), or
// turns the sound back on. Clears the request.
void KDI_ApplyPendingReinit();
// Switches the display to the requested parameters: in place when the renderer can, else with a
// new window and a new renderer. The program hears event 11 before and after. When the display
// cannot be brought back the host quits.
void KDI_ApplyReinit();
// Replaces the sound implementation by a freshly bound one and reloads every registered sound.
void KDI_ReinitSound();
