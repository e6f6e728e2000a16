/*
 * Turns a download address into a flat file name below the cache folder, cutting the result to fit
 * rather than failing.
 */
#include <ctype.h>

#include "fs/download_cache.h"

namespace {

constexpr size_t kMaxCachePathLength = 259;

bool KeptAsItIs(unsigned char c) { return isalnum(c) || c == '%' || c == '-' || c == '.' || c == '_' || c == '~'; }

}  // namespace

void KDI_DownloadCachePath(const char* url, char* out, size_t out_size) {
  if (!out || out_size == 0) return;
  static const char kPrefix[] = "user://cache/";
  size_t limit = out_size - 1 < kMaxCachePathLength ? out_size - 1 : kMaxCachePathLength;
  size_t length = 0;
  for (const char* p = kPrefix; *p && length < limit; ++p) out[length++] = *p;
  for (const char* p = url ? url : ""; *p && length < limit; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c == '/') {
      out[length++] = '_';
    } else if (KeptAsItIs(c)) {
      out[length++] = static_cast<char>(c);
    }
  }
  out[length] = '\0';
}
