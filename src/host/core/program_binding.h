// Binding the program library (prog.dll): the ProgramInterface it fills, the version check with
// the built-in fallback program, the program's identity, single instance, and the parameter
// check before the display is set up.
#pragma once

#include <string>

#include "kalde/program.h"

// What binding decided. When end_process is set the caller ends the process with exit_code:
// a missing library (1) or an incompatible interface version (0).
struct ProgramBindResult {
  bool bound;
  bool end_process;
  int exit_code;
};

// Full path of prog.dll in the host executable's folder. The library is loaded from there only:
// a prog.dll in the current folder or on PATH is never picked up.
std::wstring KDI_ProgramLibraryPath();

// Loads the library at path (UTF-16), looks up its exports, checks the version. Shows the
// popups of each failure; does not end the process itself.
ProgramBindResult KDI_BindProgramLibrary(const std::wstring& path);

// PreInit step: binds prog.dll beside the executable; ends the process where binding says so.
// False when binding failed.
bool KDI_BindProgram();

// Logs "Unloading ProgImp Library." (when the kd table exists), frees the library and clears
// the program pointer. Nothing to free while the fallback program is in use.
void KDI_UnloadProgram();

// The built-in program used when the library was rejected.
ProgramInterface* KDI_FallbackProgram();

// Folder names from the developer name and id, and warnings for empty identity fields.
void KDI_CompleteIdentity();

// With single_instance set: when another instance with the same id runs and its window (same
// title) is found, it is brought to the front and this process ends with exit code 0.
void KDI_EnforceSingleInstance();

// Lets the program change its parameters (event 18), selects the display resolution and copies
// the result between the program's, the requested and the current render parameters.
void KDI_CheckParametersBeforeVideo();
