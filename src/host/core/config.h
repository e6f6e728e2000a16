// The game's configuration: res://prog.xml (required) and res://developer.xml (optional).
#pragma once

// Reads both files into EngineCore and the program's record, once from PreInit. False when there
// is no program or prog.xml cannot be opened or parsed (that case has shown its popup already).
bool KDI_ReadConfiguration();
// Mounts the configured data packages as search paths (after resolution selection).
void KDI_MountPackages();
// True when name is a token of the feature list or of the selected variant's feature list.
bool KDI_IsFeatureOn(const char* name);
// A value of the selected variant's node, else of PARAMETERS / APPLICATION; null when absent.
const char* KDI_GetProductValue(const char* name);
