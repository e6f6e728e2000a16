/*
 * Reads and writes whole files in binary mode, with success told by the return value alone.
 */
#include "disk_files.h"

#include <cstdio>

bool ReadDisk(const std::string& path, std::vector<uint8_t>* data) {
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) return false;
  uint8_t buffer[65536];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) data->insert(data->end(), buffer, buffer + got);
  bool ok = !ferror(file);
  fclose(file);
  return ok;
}

bool WriteDisk(const std::string& path, const void* data, size_t size) {
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return false;
  bool written = fwrite(data, 1, size, file) == size;
  // Closing flushes buffered bytes and can fail itself, so it runs even after a short write.
  return fclose(file) == 0 && written;
}
