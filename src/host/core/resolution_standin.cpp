// Stand-in until resolution selection lands: the requested parameters stay as the program set them.
#include "core/resolution.h"

bool KDI_SelectOptimalResolution(kd_bool, bool) { return false; }
void KDI_ResolveOrientation() {}
void KDI_SetupAutoscale() {}
kd_bool KD_RequestDisplayChange(ProgramParameters) { return 0; }
