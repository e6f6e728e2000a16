// The download cache of http:// files: a file is fetched once and kept under "user://cache",
// also for later runs. The HTTP opener serves OpenFile for http:// names from it, and the bitmap
// loader downloads http:// bitmaps into it.
#pragma once

#include <stddef.h>

#include "kalde/base.h"

// Longest cache path (characters, without the terminator).
constexpr size_t kKdMaxCachePath = 259;

// The cache path of a URL: "user://cache/" and the URL with "/" turned into "_", letters, digits
// and "%-._~" kept and every other character dropped. False when it would be longer than
// kKdMaxCachePath characters (then nothing is written).
bool KDI_HttpCachePath(const char* url, char* path, size_t size);

// The opener for http:// names (reading only). It takes no part in the search paths.
class FileOpener;
FileOpener* KDI_HttpOpener();

// Loads a bitmap named by an http:// URL: from the cache, or downloaded into it first. Marks the
// load as finished whatever happens; true when the picture was decoded.
bool KDI_LoadBitmapOverHttp(Bitmap* bitmap, const char* url);
