// Engine paths: the five root folders, the search-path list, GetPath/GetPathEx and the mapping
// between engine paths (res://, user://, http://) and disk paths.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "fs/path_syntax.h"
#include "kalde/base.h"

// Root folders by index (the GetPath targets of services.h use the same numbers).
enum KdRootIndex {
  KD_ROOT_USER_DATA = 0,         // per-user application data / developer / program
  KD_ROOT_SHARED_USER_DATA = 1,  // all-users application data / developer / program: user://
  KD_ROOT_DOCUMENTS = 2,
  KD_ROOT_PROGRAM = 3,           // the host executable's folder: res://
  KD_ROOT_DESKTOP = 4,
  KD_ROOT_COUNT = 5
};

// kd operations.
const char* KD_GetPath(int32_t target, const char* format, ...) __attribute__((format(gnu_printf, 2, 3)));
char* KD_GetPathEx(char* buffer, int32_t buffer_size, int32_t target, const char* format, ...)
    __attribute__((format(gnu_printf, 4, 5)));
int32_t KD_AddSearchPath(const char* path, kd_bool high_priority);
void KD_RemoveSearchPath(const char* path);
const char* KD_GetSearchPath(int32_t index);
int32_t KD_GetSearchPathCount();

// Disk path of an engine path (res:// beside the executable, user:// in the shared user data
// folder), as a new text the caller frees; null for http:// (served from the download cache), an
// unknown prefix or a name without one.
char* KDI_ToDiskPath(const char* engine_path);
// Engine path of a disk path lying under one of the roots (new text), or null.
char* KDI_ToEnginePath(const char* disk_path);
// Where a relative name lives, or could be written when must_exist is false: the first search
// path under which it opens (or can be created). Text from a 16-entry ring; null when none.
const char* KDI_FindInSearchPaths(const char* relative_path, bool must_exist);

// Roots.
const char* KDI_GetRoot(int index);
// Sets a root to a text (at most 511 characters; null gives the empty text), "/" separators.
void KDI_SetRoot(int index, const char* folder);
// Fetches the shell folders and the executable's folder and composes the roots with the folder
// names of EngineCore (defaults "Ambrel" and "unknown" while they are empty). Once per run.
void KDI_InitRoots();
// Composes roots 0 and 1 again from EngineCore's developer and program folder names.
void KDI_ComposeUserRoots();

// File-system start in PreInit: roots and file openers. Then, once the program's names are
// known, KDI_BuildUserDataPaths composes the user roots again and creates both user folders.
void KDI_StartFileSystem();
void KDI_BuildUserDataPaths();

// Extension calls that move the roots. Each returns 0.
int KDI_SwitchProgramBasePath(const char* program_name);
int KDI_SwitchUserDataPath(const char* folder);
int KDI_SwitchSharedUserDataPath(const char* folder);

// The search paths in priority order, for the openers and FindFiles. Not locked: the list is
// changed by the program on its main thread, normally during initialisation.
int32_t KDI_SearchPathCount();
const char* KDI_SearchPathAt(int32_t index);
