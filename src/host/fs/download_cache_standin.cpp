// Stand-in until the download cache lands: nothing is downloaded, so an http:// bitmap fails
// to load (cleanly: the caller reports it).
#include "fs/download_cache.h"

bool KDI_DownloadBitmap(Bitmap* bitmap, const char*) {
  if (bitmap) bitmap->load_state = KD_LOAD_READY;
  return false;
}
