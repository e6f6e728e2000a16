#include "fs/http_cache.h"

#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/engine.h"
#include "data/http.h"
#include "fs/directories.h"
#include "fs/file_opener.h"
#include "fs/files.h"
#include "fs/paths.h"
#include "image/image_loader.h"
#include "log/print.h"

namespace {

const char kCacheFolder[] = "user://cache";
const char kScheme[] = "http://";

// The host's own downloads are only interrupted by the program quitting.
volatile int32_t g_never_cancelled = 0;

// A cached copy counts only when it holds something: an empty file is downloaded again.
bool IsCached(const char* cache_path) {
  FileHandle* file = KDI_OpenFromSearchPaths(cache_path, "rb");
  if (!file) return false;
  bool filled = file->size > 0;
  KD_CloseFile(file);
  return filled;
}

// Writes the body beside its final place and moves it there only when every byte was written,
// so a failed or concurrent download never leaves a partial file that would be served later.
bool StoreInCache(const char* cache_path, const HttpBuffer& body) {
  char* final_path = KDI_ToDiskPath(cache_path);
  if (!final_path) return false;
  static volatile LONG counter = 0;
  char temporary[600];
  snprintf(temporary, sizeof temporary, "%s.%lx-%lx.part", final_path, static_cast<unsigned long>(GetCurrentThreadId()),
           static_cast<unsigned long>(InterlockedIncrement(&counter)));
  bool stored = false;
  if (FILE* stream = fopen(temporary, "wb")) {
    size_t length = static_cast<size_t>(body.length);
    bool written = (length == 0 || fwrite(body.data, 1, length, stream) == length) && fflush(stream) == 0;
    written = fclose(stream) == 0 && written;
    stored = written && MoveFileExA(temporary, final_path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!stored) DeleteFileA(temporary);
  }
  free(final_path);
  return stored;
}

// Which of the two users downloads: they report in their own words.
enum class Requester { kOpener, kBitmap };

// Downloads url into cache_path. False (after a report) when the answer is not a complete 200.
bool Download(const char* url, const char* cache_path, Requester requester) {
  HttpBuffer body{};
  int64_t announced = -1;
  int32_t result = KDI_HttpRequestWithAnnouncement(KD_HTTP_GET, url, "application/octet-stream", nullptr, 0, &body,
                                                   &g_never_cancelled, &announced);
  if (result != KD_HTTP_OK) {
    if (requester == Requester::kOpener) KD_Print("Failed to open '%s': return code %d", url, static_cast<int>(result));
    KD_HttpBufferFree(&body);
    return false;
  }
  // Without an announced length a connection closed early looks like the end of the file: such
  // a copy could be cut short, and the cache would serve it for ever.
  if (announced < 0) {
    KD_PrintEx(KD_LOG_WARNING, "Download for '%s' has no announced length, so it may be incomplete. Not saving.\n", url);
    KD_HttpBufferFree(&body);
    return false;
  }
  if (body.length < body.expected) {
    int percent = static_cast<int>(static_cast<int64_t>(body.length) * 100 / body.expected);
    double kilobytes = body.expected / 1024.0;
    if (requester == Requester::kOpener)
      KD_PrintEx(KD_LOG_WARNING, "Download for '%s' not complete (%d%% of %.1fKB done). Not saving.\n", url, percent,
                 kilobytes);
    else
      KD_PrintEx(KD_LOG_WARNING, "Download not complete (%d%% of %.1fKB done). Not saving.\n", percent, kilobytes);
    KD_HttpBufferFree(&body);
    return false;
  }
  if (requester == Requester::kOpener)
    KD_Print("Done downloading %d bytes for '%s'. Writing file to local cache.", static_cast<int>(body.length), url);
  else
    KD_Print("Done downloading %d bytes for '%s'\n", static_cast<int>(body.length), url);
  bool stored = StoreInCache(cache_path, body);
  KD_HttpBufferFree(&body);
  if (!stored) {
    if (requester == Requester::kOpener) KD_Print("Unable to open saved cachefile '%s'.\n", cache_path);
    else KD_Print("Unable to open '%s'\n", cache_path);
  }
  return stored;
}

// The cache path of url with the cache folder made; false when the URL is too long for it.
bool PrepareCachePath(const char* url, char* path, size_t size) {
  KD_CreateDirectory(kCacheFolder);
  return KDI_HttpCachePath(url, path, size);
}

class HttpOpener final : public FileOpener {
 public:
  OpenedFile* Open(const char* path, const char* mode) override {
    // Only once the user folders are in place (the end of PreInit) is there a cache to use.
    if (!path || !mode || strcmp(mode, "rb") != 0 || !g_core.program) return nullptr;
    if (strncmp(path, kScheme, sizeof kScheme - 1) != 0) return nullptr;
    KD_Print("HTTP trying open '%s'..", path);
    char cache_path[kKdMaxCachePath + 1];
    if (!PrepareCachePath(path, cache_path, sizeof cache_path)) return nullptr;
    if (!IsCached(cache_path)) {
      KD_Print("Doesn't exist in cache, starting download..");
      if (!Download(path, cache_path, Requester::kOpener)) return nullptr;
    }
    return KDI_DiskOpener()->Open(cache_path, mode);
  }
  void CloseAll() override {}
  bool UsesSearchPaths() override { return false; }
};

}  // namespace

FileOpener* KDI_HttpOpener() {
  static HttpOpener opener;
  return &opener;
}

bool KDI_LoadBitmapOverHttp(Bitmap* bitmap, const char* url) {
  if (!bitmap || !url) return false;
  if (strchr(url, '*')) {
    KD_PrintPopup(KD_LOG_WARNING, "Asterisk character ('*') isn't allowed in http:// url file names such as '%s'\n", url);
    bitmap->load_state = KD_LOAD_READY;
    return false;
  }
  char cache_path[kKdMaxCachePath + 1];
  bool loaded = false;
  if (!PrepareCachePath(url, cache_path, sizeof cache_path)) {
    KD_PrintEx(KD_LOG_WARNING, "URL '%s' is too long for the download cache.\n", url);
  } else if (IsCached(cache_path) || Download(url, cache_path, Requester::kBitmap)) {
    loaded = KDI_GetImageLoader()->LoadImage(bitmap, cache_path);
  }
  bitmap->load_state = KD_LOAD_READY;
  return loaded;
}
