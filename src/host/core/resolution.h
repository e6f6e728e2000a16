// Display resolution selection, orientation and autoscaling.
//
// Everything here works on the host's shared state (engine.h): the supported resolution list and
// forced settings in EngineCore, the desktop and native sizes in ScreenInfo, the requested and the
// current render parameters and the bound renderer's own mode list. Tests set those to try tables
// of desktops and mode lists.
#pragma once

#include <stdint.h>

#include "kalde/base.h"
#include "kalde/program.h"

// Picks the requested display size from the supported resolution list; false when none fits
// (and always without a list, as with a forced resolution).
bool KDI_SelectOptimalResolution(kd_bool windowed, bool forcing);
// Whether the display can run at that size: forced variants and the forced resolution always
// can, windows must fit the desktop with room for their frame, full screens ask the renderer
// (no renderer bound: not usable).
bool KDI_IsDisplayModeUsable(int32_t width, int32_t height, kd_bool windowed);
// kd operation: asks for new display parameters, applied after the frame.
kd_bool KD_RequestDisplayChange(ProgramParameters parameters);
// Copies width, height and windowed of the current render parameters back into the requested
// ones (when a program is bound): a refused request leaves no trace.
void KDI_RestoreRequestedParameters();
// Display requests refused since the last one that succeeded.
int32_t KDI_FailedDisplayRequests();

// PreInit: native size and orientation of the display.
void KDI_ResolveOrientation();
// The running program's parameters, or the requested ones before a program is bound.
const ProgramParameters& KDI_ActiveParameters();
// Whether the program's orientation differs from the back buffer's, so its picture is turned.
bool KDI_ProgramTurnedOnBuffer();
// "PORTRAIT", "LANDSCAPE" or "UNKNOWN".
const char* KDI_OrientationName(int32_t orientation);
// Screen rotation in degrees that goes with an orientation (0, 180, -90, 90; 0 for others).
float KDI_OrientationRotation(int32_t orientation);
// Frame start: advances a running orientation change by dt seconds.
void KDI_AdvanceOrientationChange(float dt);
// Each render pass: orientation mode and the (eased) screen rotation.
void KDI_UpdateScreenOrientation();

// CoreInit: autoscaling from the reference size.
void KDI_SetupAutoscale();
// Scale and offsets from the current back buffer (also every frame); nothing when off.
void KDI_ComputeAutoscale();
// Each render pass: black bars around the scaled picture.
void KDI_DrawLetterbox();
