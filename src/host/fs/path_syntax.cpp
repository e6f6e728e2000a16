/*
 * Answers questions about engine paths and rewrites them as plain text, without touching the disk
 * or any shared state. The prefix questions and the split into archive and member name rest on one
 * scan for "://", so they agree on what counts as a prefix. The normalising functions write into
 * the caller's buffer and cut what does not fit, while those returning char* hand over a malloc
 * copy, or null when memory runs out. A null path is taken as having no prefix, as an invalid name
 * or as empty text.
 */
#include "fs/path_syntax.h"

#include <stdlib.h>
#include <string.h>

namespace {

// A prefix counts only when "://" starts within the first 16 characters.
constexpr size_t kPrefixScanLimit = 16;

// Position of "://" when it starts within the first 16 characters, else -1.
int PrefixEnd(const char* path) {
  if (!path) return -1;
  for (size_t i = 0; i < kPrefixScanLimit && path[i]; ++i)
    if (path[i] == ':' && path[i + 1] == '/' && path[i + 2] == '/') return static_cast<int>(i);
  return -1;
}

void CopyText(char* destination, size_t size, const char* source) {
  if (!size) return;
  size_t length = strlen(source);
  if (length >= size) length = size - 1;
  memcpy(destination, source, length);
  destination[length] = '\0';
}

char* DuplicateText(const char* text, size_t length) {
  char* copy = static_cast<char*>(malloc(length + 1));
  if (!copy) return nullptr;
  memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

}  // namespace

bool KDI_HasTargetPrefix(const char* path) { return PrefixEnd(path) >= 0; }

bool KDI_GetTargetPrefix(const char* path, char* prefix, size_t size) {
  int end = PrefixEnd(path);
  if (end < 0 || size == 0) return false;
  // A short buffer cuts the prefix and still reports true: user with size 3 gives us.
  size_t length = static_cast<size_t>(end) < size - 1 ? static_cast<size_t>(end) : size - 1;
  memcpy(prefix, path, length);
  prefix[length] = '\0';
  return true;
}

bool KDI_TargetPrefixIs(const char* path, const char* name) {
  int end = PrefixEnd(path);
  // The length test keeps a longer name such as username from matching the prefix user.
  return end >= 0 && strlen(name) == static_cast<size_t>(end) && strncmp(path, name, end) == 0;
}

bool KDI_IsValidEngineName(const char* name) {
  if (!name || !*name || name[0] == '/') return false;
  if (strstr(name, "..")) return false;
  const char* colon = strchr(name, ':');
  if (colon) {
    // The text before the first colon must equal a target in full, so re: and resx: are refused.
    size_t length = static_cast<size_t>(colon - name);
    if (length >= 16) return false;
    static const char* const kTargets[] = {"res", "user", "http"};
    bool known = false;
    for (const char* target : kTargets)
      if (strlen(target) == length && strncmp(name, target, length) == 0) known = true;
    if (!known) return false;
  }
  return true;
}

void KDI_NormalizePath(char* destination, size_t size, const char* source) {
  if (!destination || !size) return;
  CopyText(destination, size, source ? source : "");
  for (char* c = destination; *c; ++c)
    if (*c == '\\') *c = '/';
  // Each "/.." takes the folder name before it with it.
  while (char* parent = strstr(destination, "/..")) {
    // Walks back to the start of the folder name: in a/b/../c the cut runs from the "/" before b
    // to the end of "/..", leaving a/c.
    char* start = parent;
    while (start > destination && start[-1] != '/') --start;
    if (start > destination) --start;  // the "/" before the folder name goes too
    memmove(start, parent + 3, strlen(parent + 3) + 1);
  }
}

char* KDI_PathDirectory(const char* path) {
  if (!path) return DuplicateText("", 0);
  const char* slash = strrchr(path, '/');
  return DuplicateText(path, slash ? static_cast<size_t>(slash - path) : 0);
}

char* KDI_CollapseParentSegments(const char* path) {
  if (!path) return DuplicateText("", 0);
  char* text = DuplicateText(path, strlen(path));
  if (!text) return nullptr;
  bool removed = true;
  while (removed) {
    removed = false;
    // The search restarts after a removal because closing the gap can form a new pair: a/b/../../c
    // becomes a/../c, then c.
    for (char* parent = strstr(text, "/../"); parent; parent = strstr(parent + 1, "/../")) {
      char* start = parent;
      while (start > text && start[-1] != '/') --start;
      // "../../" has no folder name before its first "/../" to remove.
      if (parent - start == 2 && strncmp(start, "..", 2) == 0) continue;
      if (parent == start) continue;
      memmove(start, parent + 4, strlen(parent + 4) + 1);
      removed = true;
      break;
    }
  }
  return text;
}

void KDI_NormalizeSearchPath(char* destination, size_t size, const char* source) {
  if (!destination || !size) return;
  size_t limit = size - 1 < kKdMaxDiskPath ? size - 1 : kKdMaxDiskPath;
  CopyText(destination, limit + 1, source ? source : "");
  for (char* c = destination; *c; ++c)
    if (*c == '\\') *c = '/';
  size_t length = strlen(destination);
  if (length == 0 || destination[length - 1] != '/') {
    if (length < limit) {
      destination[length] = '/';
      destination[length + 1] = '\0';
    } else if (length > 0) {
      destination[length - 1] = '/';  // cut at the limit, still a folder
    }
  }
}

bool KDI_SplitPakPath(const char* path, char* archive, size_t archive_size, const char** member) {
  int end = PrefixEnd(path);
  if (end < 0) return false;
  const char* folder = path + end + 3;
  const char* slash = strchr(folder, '/');
  if (!slash) return false;
  size_t folder_length = static_cast<size_t>(slash - folder);
  // The archive path after "://" is the folder name and ".pak".
  if (folder_length + 4 >= 512) return false;
  size_t needed = static_cast<size_t>(end) + 3 + folder_length + 4 + 1;
  if (needed > archive_size) return false;
  memcpy(archive, path, static_cast<size_t>(end) + 3 + folder_length);
  memcpy(archive + end + 3 + folder_length, ".pak", 5);
  if (member) *member = slash + 1;
  return true;
}
