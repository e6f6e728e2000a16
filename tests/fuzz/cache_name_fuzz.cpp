// The download cache's name rule on URLs as its callers pass them (every one starts with
// "http://"): the path is always one file directly inside the cache folder, within the length
// limit, and refused only when the kept characters would not fit.
#include <stdint.h>
#include <string.h>

#include <string>

#include "fs/http_cache_name.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string url = "http://" + std::string(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
  char path[kKdMaxCachePath + 1];
  memset(path, 'X', sizeof path);
  bool made = KDI_HttpCachePath(url.c_str(), path, sizeof path);

  size_t kept = 0;
  for (char c : url) kept += (c == '/' || strchr("%-._~", c) || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                              (c >= 'A' && c <= 'Z')) && c != '\0';
  const std::string folder = "user://cache/";
  if (made != (folder.size() + kept <= kKdMaxCachePath)) __builtin_trap();
  if (!made) return 0;

  size_t length = strnlen(path, sizeof path);
  if (length == sizeof path || length != folder.size() + kept) __builtin_trap();
  if (std::string(path, folder.size()) != folder) __builtin_trap();
  const std::string name(path + folder.size());
  // One file of the folder: no separator, no drive or stream colon, never "." or "..".
  if (name.find_first_of("/\\:") != std::string::npos) __builtin_trap();
  if (name == "." || name == ".." || name.compare(0, 6, "http__") != 0) __builtin_trap();

  // A buffer one short of the path is refused and left alone.
  char small[kKdMaxCachePath + 1];
  memset(small, 'Y', sizeof small);
  if (KDI_HttpCachePath(url.c_str(), small, length)) __builtin_trap();
  for (char c : small)
    if (c != 'Y') __builtin_trap();
  return 0;
}
