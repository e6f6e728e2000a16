// The name rule of the download cache: which file under "user://cache" keeps a URL's copy.
#pragma once

#include <stddef.h>

// Longest cache path (characters, without the terminator).
constexpr size_t kKdMaxCachePath = 259;

// The cache path of a URL: "user://cache/" and the URL with "/" turned into "_", letters, digits
// and "%-._~" kept and every other character dropped, so the name is one file of the cache folder.
// False when it would be longer than kKdMaxCachePath characters (then nothing is written).
bool KDI_HttpCachePath(const char* url, char* path, size_t size);
