// Stand-in until the configuration reader lands: nothing is configured, every feature is off.
#include "core/config.h"

bool KDI_ReadConfiguration() { return true; }
void KDI_MountPackages() {}
bool KDI_IsFeatureOn(const char*) { return false; }
const char* KDI_GetProductValue(const char*) { return nullptr; }
