// The download cache's name rule: any http:// address (the only kind it names), any buffer size.
// The name must fit the buffer exactly as given and stay one file inside user://cache.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "fs/download_cache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  size_t out_size = data[0] * 2;  // 0 to 510: below, at and above the 260 a full name needs
  std::string url = "http://" + std::string(reinterpret_cast<const char*>(data + 1), size - 1);
  char* out = static_cast<char*>(malloc(out_size ? out_size : 1));
  KDI_DownloadCachePath(url.c_str(), out, out_size);
  if (out_size >= 260) {
    size_t length = strnlen(out, out_size);
    if (length == out_size) __builtin_trap();  // unterminated
    static const char kPrefix[] = "user://cache/";
    if (strncmp(out, kPrefix, sizeof kPrefix - 1) != 0) __builtin_trap();
    const char* name = out + sizeof kPrefix - 1;
    if (strpbrk(name, "/\\:") || strcmp(name, "..") == 0 || strcmp(name, ".") == 0) __builtin_trap();
  }
  free(out);
  return 0;
}
