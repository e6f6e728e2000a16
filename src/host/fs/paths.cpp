/*
 * Maps engine paths to disk paths and back, and keeps the ordered list of search folders. The
 * roots table is shared state: start-up fills it from the system's folders, and the compose step
 * derives roots 0 and 1 from two saved bases and the names in g_core. The disk mappings read that
 * table, so they need KDI_InitRoots to have run. The search list lives in g_core and is probed
 * front to back. Texts built for callers come from two 16-slot rings guarded by one mutex, from
 * malloc, or go into the caller's buffer.
 */
#include "fs/paths.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/engine.h"
#include "fs/directories.h"
#include "fs/files.h"
#include "fs/string_array.h"
#include "fs/user_folders.h"
#include "log/print.h"

namespace {

constexpr int kRingEntries = 16;
constexpr size_t kFormatBufferSize = 2048;
constexpr size_t kRootSize = kKdMaxDiskPath + 1;

char g_roots[KD_ROOT_COUNT][kRootSize];
// The shell folders as the system gave them, kept to compose roots 0 and 1 again.
char g_user_base[kRootSize];
char g_shared_base[kRootSize];

// A returned pointer keeps its text until the 16th call after it, which reuses the slot.
char g_path_ring[kRingEntries][kKdRingPathSize];
int g_path_ring_index = 0;
char g_find_ring[kRingEntries][kKdRingPathSize];
int g_find_ring_index = 0;

// Five targets share two prefixes, so going back through KDI_ToDiskPath reaches the shared user
// folder or the program folder alone.
const char* TargetPrefix(int32_t target) {
  if (target >= KD_ROOT_USER_DATA && target <= KD_ROOT_DOCUMENTS) return "user://";
  if (target == KD_ROOT_PROGRAM || target == KD_ROOT_DESKTOP) return "res://";
  return "";  // no prefix is defined for other targets
}

void CopyLimited(char* destination, size_t size, const char* source) {
  snprintf(destination, size, "%s", source ? source : "");
}

void SlashesForward(char* text) {
  for (; *text; ++text)
    if (*text == '\\') *text = '/';
}

void ComposeUserRoot(int index, const char* base) {
  const char* developer = g_core.developer_folder[0] ? g_core.developer_folder : "Ambrel";
  const char* program = g_core.program_folder[0] ? g_core.program_folder : "unknown";
  snprintf(g_roots[index], kRootSize, "%s/%s/%s", base, developer, program);
}

KdArray& SearchPaths() { return g_core.search_paths; }

void PrintSearchPaths() {
  for (int32_t i = 0; i < SearchPaths().count; ++i)
    KD_Print("Search path priority #%d: '%s'.", i + 1, KDI_StringArrayAt(SearchPaths(), i));
}

}  // namespace

const char* KD_GetPath(int32_t target, const char* format, ...) {
  if (!KD_IsMainThread())
    KD_PrintPopup(KD_LOG_WARNING,
                  "Unsafe call to KALDE interface method GetPath. Only main thread can call the "
                  "method. Use GetPathEx instead.\n");
  char text[kFormatBufferSize];
  va_list args;
  va_start(args, format);
  // The text is formatted before a ring slot is taken, so an argument may itself be an earlier
  // result of this function. It is cut at 2047 characters here and, with its prefix, at 259 below.
  vsnprintf(text, sizeof text, format ? format : "", args);
  va_end(args);
  EngineMutexScope lock(KD_MUTEX_GET_PATH);
  g_path_ring_index = (g_path_ring_index + 1) % kRingEntries;
  char* result = g_path_ring[g_path_ring_index];
  snprintf(result, kKdRingPathSize, "%s%s", TargetPrefix(target), text);
  return result;
}

// Writes to the caller's buffer instead of the ring, so it takes no lock; the result is cut to fit
// and terminated.
char* KD_GetPathEx(char* buffer, int32_t buffer_size, int32_t target, const char* format, ...) {
  if (!buffer || buffer_size <= 0) return buffer;
  char text[kFormatBufferSize];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format ? format : "", args);
  va_end(args);
  snprintf(buffer, static_cast<size_t>(buffer_size), "%s%s", TargetPrefix(target), text);
  return buffer;
}

int32_t KD_AddSearchPath(const char* path, kd_bool high_priority) {
  // The prefix test comes before any normalisation.
  if (!KDI_HasTargetPrefix(path)) {
    KD_PrintPopup(KD_LOG_WARNING,
                  "kd->AddSearchPath ('%s'): path name needs to include file system target prefix "
                  "such as res:// or user://.",
                  path ? path : "");
    return SearchPaths().count;
  }
  char normalized[kRootSize];
  KDI_NormalizeSearchPath(normalized, sizeof normalized, path);
  int32_t existing = KDI_StringArrayFind(SearchPaths(), normalized);
  if (existing >= 0) {
    KD_PrintEx(KD_LOG_WARNING, "Duplicate search path, removing the old one: '%s'\n", normalized);
    KDI_StringArrayRemove(SearchPaths(), existing);
  }
  KD_Print("Adding search path '%s'.", normalized);
  // The count is read after the removal: with three paths, one of them the duplicate, a
  // low-priority path goes in at index 2.
  KDI_StringArrayInsert(SearchPaths(), high_priority ? 0 : SearchPaths().count, normalized);
  PrintSearchPaths();
  return SearchPaths().count;
}

void KD_RemoveSearchPath(const char* path) {
  if (!path || !*path) return;
  char normalized[kRootSize];
  // The list holds normalised texts and is compared exactly, so the path needs the same form to be
  // found; one not in the list is ignored.
  KDI_NormalizeSearchPath(normalized, sizeof normalized, path);
  int32_t index = KDI_StringArrayFind(SearchPaths(), normalized);
  if (index >= 0) KDI_StringArrayRemove(SearchPaths(), index);
}

const char* KD_GetSearchPath(int32_t index) { return KDI_SearchPathAt(index); }

int32_t KD_GetSearchPathCount() { return SearchPaths().count; }

int32_t KDI_SearchPathCount() { return SearchPaths().count; }

const char* KDI_SearchPathAt(int32_t index) {
  if (index < 0 || index >= SearchPaths().count) return nullptr;
  return KDI_StringArrayAt(SearchPaths(), index);
}

char* KDI_ToDiskPath(const char* engine_path) {
  // Holds any accepted prefix in full: "://" starts at index 15 at the latest, which leaves 15
  // characters and the terminator.
  char prefix[16];
  if (!KDI_GetTargetPrefix(engine_path, prefix, sizeof prefix)) return nullptr;
  const char* root;
  if (strcmp(prefix, "res") == 0) root = g_roots[KD_ROOT_PROGRAM];
  else if (strcmp(prefix, "user") == 0) root = g_roots[KD_ROOT_SHARED_USER_DATA];
  else return nullptr;  // http:// lives in the download cache under user://, never on disk as is
  const char* rest = strstr(engine_path, "://") + 3;
  char* disk = static_cast<char*>(malloc(kRootSize));
  if (!disk) return nullptr;
  snprintf(disk, kRootSize, "%s/%s", root, rest);
  return disk;
}

char* KDI_ToEnginePath(const char* disk_path) {
  if (!disk_path) return nullptr;
  for (int index = 0; index < KD_ROOT_COUNT; ++index) {
    const char* root = g_roots[index];
    if (!*root) continue;  // an empty root would match every path
    const char* found = strstr(disk_path, root);
    if (!found) continue;
    const char* rest = found + strlen(root);
    if (*rest) ++rest;  // the "/" after the root
    const char* prefix = index <= KD_ROOT_DOCUMENTS ? "user://" : "res://";
    size_t size = strlen(prefix) + strlen(rest) + 1;
    char* engine = static_cast<char*>(malloc(size));
    if (engine) snprintf(engine, size, "%s%s", prefix, rest);
    return engine;
  }
  return nullptr;
}

const char* KDI_FindInSearchPaths(const char* relative_path, bool must_exist) {
  if (!relative_path) return nullptr;
  EngineMutexScope lock(KD_MUTEX_GET_PATH);
  g_find_ring_index = (g_find_ring_index + 1) % kRingEntries;
  char* candidate = g_find_ring[g_find_ring_index];
  for (int32_t i = 0; i < SearchPaths().count; ++i) {
    snprintf(candidate, kKdRingPathSize, "%s%s", KDI_StringArrayAt(SearchPaths(), i), relative_path);
    // Reading is tried first because the write probe below ends in KD_DeleteFile; a file that
    // opens here is returned before that can touch it.
    if (FileHandle* file = KDI_OpenFromSearchPaths(candidate, "rb")) {
      KD_CloseFile(file);
      return candidate;
    }
    // An earlier folder that accepts a new file wins over a later one that already holds the name.
    if (!must_exist) {
      if (FileHandle* file = KDI_OpenFromSearchPaths(candidate, "wb")) {
        KD_CloseFile(file);
        KD_DeleteFile(candidate);
        return candidate;
      }
    }
  }
  return nullptr;
}

const char* KDI_GetRoot(int index) {
  if (index < 0 || index >= KD_ROOT_COUNT) return "";
  return g_roots[index];
}

void KDI_SetRoot(int index, const char* folder) {
  if (index < 0 || index >= KD_ROOT_COUNT) return;
  CopyLimited(g_roots[index], kRootSize, folder);
  SlashesForward(g_roots[index]);
}

void KDI_InitRoots() {
  KdUserFolders folders;
  KDI_FetchUserFolders(&folders);
  CopyLimited(g_user_base, kRootSize, folders.user_data);
  CopyLimited(g_shared_base, kRootSize, folders.shared_user_data);
  SlashesForward(g_user_base);
  SlashesForward(g_shared_base);
  KDI_SetRoot(KD_ROOT_DOCUMENTS, folders.documents);
  char program[kRootSize];
  KDI_NormalizePath(program, sizeof program, folders.program);
  KDI_SetRoot(KD_ROOT_PROGRAM, program);
  KDI_SetRoot(KD_ROOT_DESKTOP, folders.desktop);
  // Comes after both bases are saved, since roots 0 and 1 are built from them.
  KDI_ComposeUserRoots();
}

// Overwrites roots 0 and 1, including a folder set by KDI_SwitchUserDataPath or
// KDI_SwitchSharedUserDataPath, so such a call has to follow the last compose to stay in force.
void KDI_ComposeUserRoots() {
  ComposeUserRoot(KD_ROOT_USER_DATA, g_user_base);
  ComposeUserRoot(KD_ROOT_SHARED_USER_DATA, g_shared_base);
}

void KDI_StartFileSystem() {
  KDI_InitRoots();
  KDI_StartFileOpeners();
}

void KDI_BuildUserDataPaths() {
  KDI_ComposeUserRoots();
  KDI_CreateDiskDirectories(g_roots[KD_ROOT_USER_DATA]);
  KDI_CreateDiskDirectories(g_roots[KD_ROOT_SHARED_USER_DATA]);
}

int KDI_SwitchProgramBasePath(const char* program_name) {
  // The name goes into both user roots, where ".." would lead out of the developer folder. The
  // result is 0 on refusal too.
  if (!program_name || strstr(program_name, "..")) {
    KD_PrintEx(KD_LOG_WARNING, "SwitchProgramBasePath new path parameter invalid.\n");
    return 0;
  }
  CopyLimited(g_core.program_folder, sizeof g_core.program_folder, program_name);
  KDI_ComposeUserRoots();
  if (g_core.logging) KD_CreateDirectory("user://logs");
  return 0;
}

// Replaces the whole root without adding developer or program names, and creates no folder.
int KDI_SwitchUserDataPath(const char* folder) {
  KDI_SetRoot(KD_ROOT_USER_DATA, folder);
  return 0;
}

int KDI_SwitchSharedUserDataPath(const char* folder) {
  KDI_SetRoot(KD_ROOT_SHARED_USER_DATA, folder);
  return 0;
}
