// Display resolution selection, orientation and autoscaling.
#pragma once

#include "kalde/base.h"
#include "kalde/program.h"

// Picks the requested display size from the supported resolution list; false when none fits.
bool KDI_SelectOptimalResolution(kd_bool windowed, bool forcing);
// PreInit: native size and orientation of the display.
void KDI_ResolveOrientation();
// CoreInit: autoscaling from the reference size.
void KDI_SetupAutoscale();
// kd operation: asks for new display parameters, applied after the frame.
kd_bool KD_RequestDisplayChange(ProgramParameters parameters);
