// Screenshots through the render implementation: the "Screenshot" extension call and the host's
// "--screenshot=NAME" / "--screenshot-frame=N" command-line switches.
#pragma once

#include <stdint.h>

// True for a name the host lets a screenshot be written to: "user://" or "res://", then a
// relative name ending in ".png" that stays inside that target.
bool KDI_ScreenshotNameAllowed(const char* name);

// Resolves the name to a disk path inside its target, creates the folder and asks the renderer to
// save the next presented frame there. The renderer's answer (the disk path), or null with a
// warning when the name is refused or no renderer takes screenshots.
const char* KDI_ScreenshotCall(const char* argument);

// Called by the frame before the renderer presents: with "--screenshot=NAME" on the command line,
// frame N ("--screenshot-frame=N", default 120) is saved to NAME and the run ends after it.
void KDI_ScreenshotSwitchFrame();
