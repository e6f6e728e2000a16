/*
 * Supplies the data readers with file contents and a place for their messages, switching on
 * whether g_kd exists yet. Both loaders return a malloc buffer that passes to the caller, with a
 * zero byte after the data that is not counted in the size.
 */
#include "data/data_host.h"

#include <cstdio>
#include <cstdlib>

#include "core/engine.h"
#include "fs/files.h"
#include "log/print.h"

namespace {

char* ReadDiskFile(const char* path, int32_t* size) {
  FILE* file = fopen(path, "rb");
  if (!file) return nullptr;
  char* data = nullptr;
  long length = -1;
  if (fseek(file, 0, SEEK_END) == 0) length = ftell(file);
  // The size is reported as int32_t, so longer files are refused and give null.
  if (length >= 0 && length < INT32_MAX && fseek(file, 0, SEEK_SET) == 0) {
    data = static_cast<char*>(malloc(static_cast<size_t>(length) + 1));
    if (data) {
      size_t read = fread(data, 1, static_cast<size_t>(length), file);
      data[read] = 0;
      *size = static_cast<int32_t>(read);
    }
  }
  fclose(file);
  return data;
}

char* ReadEngineFile(const char* path, int32_t* size) {
  FileHandle* file = KD_OpenFile(path, "rb");
  if (!file) return nullptr;
  // An empty file gives an allocated empty string, not null, which stays reserved for failure.
  int32_t length = file->size > 0 ? file->size : 0;
  char* data = static_cast<char*>(malloc(static_cast<size_t>(length) + 1));
  if (data) {
    int32_t read = length > 0 ? KD_ReadFileBytes(data, length, file) : 0;
    if (read < 0) read = 0;
    data[read] = 0;
    *size = read;
  }
  KD_CloseFile(file);
  return data;
}

char* Load(void*, const char* path, bool direct, int32_t* size) {
  *size = 0;
  if (direct || !g_kd) return ReadDiskFile(path, size);
  return ReadEngineFile(path, size);
}

void Report(void*, int level, bool popup, const char* text) {
  if (!g_kd) {
    fputs(text, stdout);
    fflush(stdout);
  } else if (popup) {
    // The text is already formatted; passing it through "%s" keeps percent signs in it from being
    // read as conversions.
    KD_PrintPopup(level, "%s", text);
  } else if (level == KD_LOG_INFO) {
    KD_Print("%s", text);
  } else {
    KD_PrintEx(level, "%s", text);
  }
}

const DataSource kHostSource = {&Load, &Report, nullptr};

}  // namespace

const DataSource* KDI_HostDataSource() { return &kHostSource; }

DatamanRegistry* KDI_HostDatamanRegistry() {
  static DatamanRegistry registry = {nullptr, 0, 0, &kHostSource};
  return &registry;
}
