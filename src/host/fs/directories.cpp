#include "fs/directories.h"

#include <windows.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "core/engine.h"
#include "fs/pak_archives.h"
#include "fs/paths.h"
#include "fs/user_area_security.h"
#include "log/print.h"

namespace {

// Security attributes for folders under user://; null (default security) when the descriptor
// cannot be built.
struct FolderSecurity {
  SECURITY_ATTRIBUTES attributes{};
  void* descriptor = KDI_CreateUserAreaSecurityDescriptor();

  FolderSecurity() {
    attributes.nLength = sizeof attributes;
    attributes.lpSecurityDescriptor = descriptor;
    attributes.bInheritHandle = FALSE;
  }
  ~FolderSecurity() {
    if (descriptor) LocalFree(descriptor);
  }
  SECURITY_ATTRIBUTES* Get() { return descriptor ? &attributes : nullptr; }
};

// DeleteFile and CreateDirectory take engine paths under the same rule as OpenFile, so no name
// can climb out of its root.
bool CheckDirectoryServicePath(const char* operation, const char* path) {
  if (KDI_IsValidEngineName(path)) return true;
  KD_PrintPopup(KD_LOG_WARNING,
                "kd->%s: Illegal path '%s'.\nValid path can start with either res:// or user:// and may not "
                "contain '..'.\n",
                operation, path ? path : "");
  return false;
}

void CreateFoldersUnderRoots(const char* disk_path) {
  std::string folder = disk_path;
  if (folder.empty() || folder.back() != '/') folder += '/';
  char* engine_path = KDI_ToEnginePath(folder.c_str());
  if (!engine_path) return;  // only folders under the five roots are created
  bool user_area = strncmp(engine_path, "user://", 7) == 0;
  free(engine_path);
  FolderSecurity security;
  SECURITY_ATTRIBUTES* attributes = user_area ? security.Get() : nullptr;
  // The leading characters are never split, so the drive part is never created.
  for (size_t i = 5; i < folder.size(); ++i) {
    if (folder[i] != '/') continue;
    std::string level = folder.substr(0, i);
    for (char& c : level)
      if (c == '/') c = '\\';
    bool created = CreateDirectoryA(level.c_str(), attributes) != 0;
    if (!created && attributes) created = CreateDirectoryA(level.c_str(), nullptr) != 0;
    if (created) KD_PrintEx(KD_LOG_SYSTEM, "Creating Directory: '%s'..\n", level.c_str());
  }
}

// A FindFiles folder or wildcard must not reach outside the search path it is listed under.
bool StaysInside(const char* text) {
  return !strstr(text, "..") && text[0] != '/' && text[0] != '\\' && !strchr(text, ':');
}

struct PakMatch {
  const std::string* prefix;  // member names must start with this
  size_t strip;               // characters of the search path's own folder inside the archive
  const char* suffix;
  std::vector<std::string>* names;
};

void CollectPakEntry(const char* name, void* context) {
  PakMatch& match = *static_cast<PakMatch*>(context);
  size_t length = strlen(name), suffix_length = strlen(match.suffix);
  if (strncmp(name, match.prefix->c_str(), match.prefix->size()) != 0) return;
  if (length < suffix_length || strcmp(name + length - suffix_length, match.suffix) != 0) return;
  match.names->push_back(name + match.strip);
}

void ListSearchPath(const char* search_path, const std::string& folder, const char* wildcard,
                    std::vector<std::string>* names) {
  // A search path with no folder after its prefix (res://) has no archive and is not listed.
  char archive[600];
  const char* inner = nullptr;
  if (!KDI_SplitPakPath(search_path, archive, sizeof archive, &inner)) return;
  // Entries are named relative to the archive's folder; a deeper search path (res://data/sub/)
  // sees only the entries under its own folder, named relative to it.
  std::string prefix = std::string(inner) + folder;
  if (!folder.empty()) prefix += '/';
  PakMatch match{&prefix, strlen(inner), wildcard + 1, names};
  KDI_ForEachPakEntry(archive, CollectPakEntry, &match);

  char* disk = KDI_ToDiskPath(search_path);
  if (!disk) return;
  std::string pattern = std::string(disk) + folder + (folder.empty() ? "" : "/") + wildcard;
  free(disk);
  if (pattern.size() > 259) return;
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA(pattern.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (strcmp(data.cFileName, ".") == 0 || strcmp(data.cFileName, "..") == 0) continue;
    names->push_back(folder.empty() ? std::string(data.cFileName) : folder + "/" + data.cFileName);
  } while (FindNextFileA(find, &data));
  FindClose(find);
}

// The name arrays FindFiles handed out and FreeFileList has not taken back, with their counts.
// A list is freed only through this record: a program may pass a FileList that was never filled
// (stack garbage) or a copy of one already freed, and neither must reach free().
SRWLOCK g_handed_out_lock = SRWLOCK_INIT;
std::unordered_map<char**, int32_t> g_handed_out;

void RecordHandedOut(char** names, int32_t count) {
  AcquireSRWLockExclusive(&g_handed_out_lock);
  g_handed_out[names] = count;
  ReleaseSRWLockExclusive(&g_handed_out_lock);
}

// Frees the names the list holds when FindFiles handed them out, and empties the list.
void ReleaseListNames(FileList* list) {
  int32_t count = -1;
  AcquireSRWLockExclusive(&g_handed_out_lock);
  auto found = list->names ? g_handed_out.find(list->names) : g_handed_out.end();
  if (found != g_handed_out.end()) {
    count = found->second;
    g_handed_out.erase(found);
  }
  ReleaseSRWLockExclusive(&g_handed_out_lock);
  if (count >= 0) {
    for (int32_t i = 0; i < count; ++i) free(list->names[i]);
    free(list->names);
  }
  list->names = nullptr;
  list->count = 0;
}

}  // namespace

void KDI_CreateDiskDirectories(const char* disk_path) {
  if (!disk_path || !*disk_path) return;
  EngineMutexScope lock(KD_MUTEX_CREATE_DIR);
  CreateFoldersUnderRoots(disk_path);
}

kd_bool KD_CreateDirectory(const char* path) {
  if (!CheckDirectoryServicePath("CreateDirectory", path)) return 0;
  char* disk_path = KDI_ToDiskPath(path);
  if (!disk_path) return 0;
  KDI_CreateDiskDirectories(disk_path);
  free(disk_path);
  return 0;
}

kd_bool KD_DeleteFile(const char* path) {
  if (!CheckDirectoryServicePath("DeleteFile", path)) return 0;
  char* disk_path = KDI_ToDiskPath(path);
  if (!disk_path) return 0;
  bool deleted = DeleteFileA(disk_path) != 0;
  free(disk_path);
  return deleted ? 1 : 0;
}

kd_bool KD_FindFiles(FileList* list, const char* folder, const char* wildcard, kd_bool recurse) {
  if (!list) return 0;
  ReleaseListNames(list);  // a list filled before is reused: its names go first
  if (!folder || !wildcard) return 0;
  char prefix[16];
  bool prefixed = KDI_GetTargetPrefix(folder, prefix, sizeof prefix);
  if (prefixed && strcmp(prefix, "res") != 0) {
    KD_PrintPopup(KD_LOG_WARNING,
                  "KDFS_FindFiles should be passed only res:// paths or paths without prefix. '%s://' not "
                  "permitted. Returning 0 files.\n",
                  prefix);
    return 0;
  }
  if (recurse && prefixed)
    KD_PrintPopup(KD_LOG_WARNING,
                  "FindFiles subdir recursing is not implemented yet for external files. Forcing parm "
                  "recurse_subdirs to false.\n");
  if (strncmp(wildcard, "*.", 2) != 0) {
    KD_PrintPopup(KD_LOG_WARNING,
                  "FindFiles wildcard '%s' is not implemented yet for file paks. Please use simple wildcards "
                  "like '*.ogg'\n",
                  wildcard);
    return 0;
  }
  if (prefixed) {
    KD_PrintPopup(KD_LOG_WARNING, "FindFiles with prefixes is not implemented yet.'\n");
    return 0;
  }
  if (!StaysInside(folder) || !StaysInside(wildcard) || strchr(wildcard, '/') || strchr(wildcard, '\\')) {
    KD_PrintEx(KD_LOG_WARNING, "FindFiles: folder '%s' or wildcard '%s' reaches outside the search paths.\n",
               folder, wildcard);
    return 0;
  }
  std::string trimmed = folder;
  while (!trimmed.empty() && trimmed.back() == '/') trimmed.pop_back();

  std::vector<std::string> names;
  for (int32_t i = 0; i < KDI_SearchPathCount(); ++i) ListSearchPath(KDI_SearchPathAt(i), trimmed, wildcard, &names);
  if (names.empty()) return 0;
  char** array = static_cast<char**>(malloc(sizeof(char*) * names.size()));
  if (!array) return 0;
  for (size_t i = 0; i < names.size(); ++i) array[i] = strdup(names[i].c_str());
  list->names = array;
  list->count = static_cast<int32_t>(names.size());
  RecordHandedOut(array, list->count);
  return 1;
}

int32_t KDI_FileListsHandedOut() {
  AcquireSRWLockShared(&g_handed_out_lock);
  int32_t count = static_cast<int32_t>(g_handed_out.size());
  ReleaseSRWLockShared(&g_handed_out_lock);
  return count;
}

void KD_FreeFileList(FileList* list) {
  if (!list || list->count == 0) return;
  ReleaseListNames(list);
}
