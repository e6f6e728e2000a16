// The game's configuration: res://prog.xml (required) and res://developer.xml (optional), read
// once in PreInit into EngineCore and the program's record: settings, the build variant for
// this platform, plug-in library names, features, data packages and manifests.
#pragma once

#include <stdint.h>

#include "kalde/kalde.h"

struct DatamanRegistry;
struct DatamanNode;

// What the configuration reads and writes and the services it calls. PreInit uses the host's
// own (engine records, file system, log and popups); tests put in their own.
struct ConfigContext {
  EngineCore* core;
  ProgramInterface* program;   // null when no program is bound
  int32_t platformId;          // the running platform (system information)
  int32_t screenSizeId;
  DatamanRegistry* registry;   // its data source reads the files and takes every report
  // Binds the render implementation named in core->rendimp_library.
  bool (*loadRenderer)();
  // The "GetLanguage" extension call; null when it has no answer.
  const char* (*getLanguage)();
  // The error popup for a missing prog.xml or build variant, shown in every mode.
  void (*errorPopup)(const char* text);
  // Ends the process at once with the code (no build variant for this platform).
  void (*exitProcess)(int code);
  int32_t (*addSearchPath)(const char* path, kd_bool highPriority);
};

// The context the functions below use; null restores the host's own.
void KDI_SetConfigContext(const ConfigContext* context);
// The host's own context; built on first use.
const ConfigContext* KDI_HostConfigContext();

// Reads both files into EngineCore and the program's record, once from PreInit. False when there
// is no program or prog.xml cannot be opened or parsed (that case has shown its popup already).
// Ends the process with exit code -1 when prog.xml has no build variant for this platform.
bool KDI_ReadConfiguration();
// Mounts the configured data packages as search paths (after resolution selection).
void KDI_MountPackages();
// True when name is a token of the feature list or of the selected variant's feature list.
bool KDI_IsFeatureOn(const char* name);
// A value of the selected variant's node, else of PARAMETERS / APPLICATION; null when absent.
const char* KDI_GetProductValue(const char* name);
// The node with that id in the loaded manifests, the manifest loaded last searched first.
const DatamanNode* KDI_FindManifestNode(const char* name);
