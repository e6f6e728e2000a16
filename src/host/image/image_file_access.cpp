/*
 * Moves whole files between storage and memory for the image code. Reads go through the engine's
 * file system into a heap block that passes to the caller on success; saves go to a disk path
 * through the C runtime.
 */
#include "image/image_file_access.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fs/files.h"
#include "fs/paths.h"

bool KDI_ReadOpenedFile(FileHandle* file, uint8_t** data, size_t* size) {
  *data = nullptr;
  *size = 0;
  int32_t length = file ? file->size : -1;
  // An empty file still gets one byte, so a null block always means failure and an empty file
  // reads successfully.
  uint8_t* bytes = length >= 0 ? static_cast<uint8_t*>(malloc(length > 0 ? size_t(length) : 1))
                               : nullptr;
  bool ok = bytes && (length == 0 || KD_ReadFileBytes(bytes, length, file) == length);
  if (!ok) {
    free(bytes);
    return false;
  }
  *data = bytes;
  *size = size_t(length);
  return true;
}

bool KDI_ReadWholeFile(const char* name, uint8_t** data, size_t* size) {
  *data = nullptr;
  *size = 0;
  FileHandle* file = name ? KD_OpenFile(name, "rb") : nullptr;
  if (!file) return false;
  bool ok = KDI_ReadOpenedFile(file, data, size);
  KD_CloseFile(file);
  return ok;
}

bool KDI_ImageFileExists(const char* name) {
  FileHandle* file = name ? KD_OpenFile(name, "rb") : nullptr;
  if (!file) return false;
  KD_CloseFile(file);
  return true;
}

char* KDI_SaveTargetDiskPath(const char* path) {
  if (!path) return nullptr;
  if (strstr(path, "://")) return KDI_ToDiskPath(path);
  return strdup(path);
}

// Saves go to disk paths, which the engine's openers do not take: the runtime's streams write them.
bool KDI_WriteDiskFile(const char* disk_path, const void* data, size_t size) {
  FILE* file = fopen(disk_path, "wb");
  if (!file) return false;
  bool ok = fwrite(data, 1, size, file) == size;
  // The close comes first in the expression so that it happens even after a short write. It can
  // itself fail when buffered data is flushed.
  ok = fclose(file) == 0 && ok;
  return ok;
}
