// The download cache: files named by http:// addresses are fetched once into user://cache and
// read from there ever after.
#pragma once

#include <stddef.h>

#include "kalde/kalde.h"

// The cache path of an address: "user://cache/" and the whole address with every "/" turned into
// "_", keeping letters, digits, "%", "-", ".", "_" and "~" and dropping every other character; at
// most 259 characters (the rest of the address is not taken). out_size of 260 or more holds it.
void KDI_DownloadCachePath(const char* url, char* out, size_t out_size);

// Loads the picture at the address into the bitmap, downloading it first when the cache does not
// hold it. Marks the load finished (load state 3); false when nothing could be loaded.
bool KDI_DownloadBitmap(Bitmap* bitmap, const char* url);
