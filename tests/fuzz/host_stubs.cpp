// What the fuzzed modules need from the host, natively: the log formats every message (so a bad
// format or argument still shows under the sanitizers) and drops it; files come from memory.
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/config.h"
#include "fs/file_opener.h"
#include "fs/files.h"
#include "host_stubs.h"
#include "image/image_file_access.h"
#include "kalde/services.h"
#include "log/print.h"

namespace {

int Format(const char* format, va_list arguments) {
  char text[4096];
  return vsnprintf(text, sizeof text, format, arguments);
}

const uint8_t* g_archive = nullptr;
size_t g_archive_size = 0;

// An archive file held in memory; reads and seeks behave as a disk file's do.
class MemoryFile final : public OpenedFile {
 public:
  bool Seek(int32_t offset, int32_t whence) override {
    int64_t base = whence == 0 ? 0 : whence == 1 ? position_ : int64_t(g_archive_size);
    if (whence < 0 || whence > 2 || base + offset < 0) return false;
    position_ = base + offset;
    return true;
  }
  int32_t Tell() override { return int32_t(position_); }
  int32_t GetSize() override { return int32_t(g_archive_size); }
  const char* GetName() override { return "fuzz.pak"; }
  void Flush() override {}
  int32_t Read(void* buffer, int32_t length) override {
    if (length <= 0 || position_ >= int64_t(g_archive_size)) return 0;
    int64_t left = int64_t(g_archive_size) - position_;
    if (length > left) length = int32_t(left);
    memcpy(buffer, g_archive + position_, size_t(length));
    position_ += length;
    return length;
  }
  int32_t Write(const void*, int32_t) override { return 0; }
  void Close() override { delete this; }

 private:
  ~MemoryFile() override = default;
  int64_t position_ = 0;
};

}  // namespace

extern "C" int KD_Print(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  int length = Format(format, arguments);
  va_end(arguments);
  return length;
}

extern "C" int KD_PrintEx(int, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  int length = Format(format, arguments);
  va_end(arguments);
  return length;
}

extern "C" int KD_PrintPopup(int, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  Format(format, arguments);
  va_end(arguments);
  return 1;
}

void FuzzSetArchive(const uint8_t* data, size_t size) {
  g_archive = data;
  g_archive_size = size;
}

FileHandle* KDI_OpenFromSearchPaths(const char* name, const char*) {
  if (!g_archive || !strstr(name, ".pak")) return nullptr;
  FileHandle* handle = static_cast<FileHandle*>(calloc(1, sizeof(FileHandle)));
  handle->name = strdup(name);
  handle->size = int32_t(g_archive_size);
  handle->file = new MemoryFile;
  return handle;
}

int32_t KD_CloseFile(FileHandle* file) {
  if (!file) return 0;
  file->file->Close();
  free(file->name);
  free(file);
  return 1;
}

int32_t KD_ReadFileBytes(void* buffer, int32_t length, FileHandle* file) {
  return file && file->file ? file->file->Read(buffer, length) : 0;
}

int32_t KD_TellFile(FileHandle* file) { return file && file->file ? file->file->Tell() : -1; }

kd_bool KD_SeekFile(FileHandle* file, int32_t offset, int32_t whence) {
  return file && file->file && file->file->Seek(offset, whence) ? 1 : 0;
}

// The image code reads no files here: every picture arrives as bytes. Writes (the seed writer's)
// go to disk.
bool KDI_ReadWholeFile(const char*, uint8_t**, size_t*) { return false; }
bool KDI_ImageFileExists(const char*) { return false; }
char* KDI_SaveTargetDiskPath(const char*) { return nullptr; }
bool KDI_WriteDiskFile(const char* disk_path, const void* data, size_t size) {
  FILE* file = fopen(disk_path, "wb");
  if (!file) return false;
  bool written = fwrite(data, 1, size, file) == size;
  return fclose(file) == 0 && written;
}

// The configuration reads only through the context a target sets.
const ConfigContext* KDI_HostConfigContext() {
  static ConfigContext none = {};
  return &none;
}
