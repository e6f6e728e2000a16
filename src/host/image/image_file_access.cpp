#include "image/image_file_access.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Until the engine's file handles are wired in, names are opened as disk paths.
bool KDI_ReadWholeFile(const char* name, uint8_t** data, size_t* size) {
  *data = nullptr;
  *size = 0;
  if (!name) return false;
  FILE* file = fopen(name, "rb");
  if (!file) return false;
  long length = -1;
  if (fseek(file, 0, SEEK_END) == 0) length = ftell(file);
  bool ok = length >= 0 && fseek(file, 0, SEEK_SET) == 0;
  uint8_t* bytes = ok ? static_cast<uint8_t*>(malloc(length > 0 ? size_t(length) : 1)) : nullptr;
  ok = bytes && fread(bytes, 1, size_t(length), file) == size_t(length);
  fclose(file);
  if (!ok) {
    free(bytes);
    return false;
  }
  *data = bytes;
  *size = size_t(length);
  return true;
}

bool KDI_ImageFileExists(const char* name) {
  FILE* file = name ? fopen(name, "rb") : nullptr;
  if (!file) return false;
  fclose(file);
  return true;
}

char* KDI_SaveTargetDiskPath(const char* path) {
  if (!path || strstr(path, "://")) return nullptr;
  return strdup(path);
}

bool KDI_WriteDiskFile(const char* disk_path, const void* data, size_t size) {
  FILE* file = fopen(disk_path, "wb");
  if (!file) return false;
  bool ok = fwrite(data, 1, size, file) == size;
  ok = fclose(file) == 0 && ok;
  return ok;
}
