/*
 * Maps a URL to its cache file name and refuses a result that does not fit, instead of cutting it.
 */
#include "fs/http_cache_name.h"

#include <stdio.h>
#include <string.h>

namespace {

const char kCacheFolder[] = "user://cache";

bool KeptInCacheName(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || (c != '\0' && strchr("%-._~", c));
}

}  // namespace

bool KDI_HttpCachePath(const char* url, char* path, size_t size) {
  if (!url || !path || size == 0) return false;
  char built[kKdMaxCachePath + 2];
  size_t length = snprintf(built, sizeof built, "%s/", kCacheFolder);
  for (const char* c = url; *c; ++c) {
    char kept = *c == '/' ? '_' : KeptInCacheName(*c) ? *c : '\0';
    if (!kept) continue;
    // Tested only for kept characters, so dropped ones such as ":" or "?" use up none of the
    // length.
    if (length == kKdMaxCachePath) return false;
    built[length++] = kept;
  }
  built[length] = '\0';
  if (length + 1 > size) return false;
  memcpy(path, built, length + 1);
  return true;
}
