// The download cache of http:// files: a file is fetched once and kept under "user://cache",
// also for later runs. The HTTP opener serves OpenFile for http:// names from it, and the bitmap
// loader downloads http:// bitmaps into it.
#pragma once

#include "fs/http_cache_name.h"
#include "kalde/base.h"

// The opener for http:// names (reading only). It takes no part in the search paths.
class FileOpener;
FileOpener* KDI_HttpOpener();

// Loads a bitmap named by an http:// URL: from the cache, or downloaded into it first. Marks the
// load as finished whatever happens; true when the picture was decoded.
bool KDI_LoadBitmapOverHttp(Bitmap* bitmap, const char* url);
