/*
 * Serves the file and log calls of a kd table from memory. Constructing a MemoryHost publishes it
 * through g_host and fills its table with the plain functions here, which reach its files, log and
 * open-file count through that pointer. Open hands out the handle inside a new OpenMemoryFile,
 * Read and Seek cast it back, and Close deletes it. The host must therefore outlive its open
 * handles.
 */
#include "memory_host.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace snd_test {
namespace {

MemoryHost* g_host = nullptr;

struct OpenMemoryFile {
  FileHandle handle;  // first: the plug-in gets its address
  // Points into the host's files map. Adding other files leaves it valid, but erasing this entry
  // while it is open would not.
  const Bytes* data;
  size_t position;
};

FileHandle* Open(const char* name, const char*) {
  auto found = g_host->files.find(name);
  if (found == g_host->files.end()) return nullptr;
  ++g_host->open_files;
  auto* file = new OpenMemoryFile{
      {const_cast<char*>(found->first.c_str()), static_cast<int32_t>(found->second.size()), nullptr}, &found->second, 0};
  return &file->handle;
}

int32_t Close(FileHandle* handle) {
  delete reinterpret_cast<OpenMemoryFile*>(handle);
  --g_host->open_files;
  return 0;
}

int32_t Read(void* buffer, int32_t length, FileHandle* handle) {
  auto* file = reinterpret_cast<OpenMemoryFile*>(handle);
  size_t n = file->data->size() - file->position;
  // Reads stop at the end: with 2 bytes left, asking for 4 returns 2, and then 0.
  if (n > static_cast<size_t>(length)) n = static_cast<size_t>(length);
  memcpy(buffer, file->data->data() + file->position, n);
  file->position += n;
  return static_cast<int32_t>(n);
}

kd_bool Seek(FileHandle* handle, int32_t offset, int32_t whence) {
  auto* file = reinterpret_cast<OpenMemoryFile*>(handle);
  // Seeking exactly to the end is allowed. A refused seek leaves the position where it was.
  if (whence != KD_SEEK_SET || offset < 0 || static_cast<size_t>(offset) > file->data->size()) return 0;
  file->position = static_cast<size_t>(offset);
  return 1;
}

void Add(const char* level, const char* format, va_list args) {
  char text[1024];
  // Text beyond 1023 characters is cut off, in the log and the echo alike.
  vsnprintf(text, sizeof text, format, args);
  g_host->log.push_back(std::string(level) + " " + text);
  if (g_host->echo) printf("%s", text);
}

int32_t Print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  Add("INFO", format, args);
  va_end(args);
  return 0;
}

int32_t PrintEx(int32_t level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  Add(level == KD_LOG_WARNING ? "WARNING" : level == KD_LOG_SYSTEM ? "SYSTEM" : level == KD_LOG_ERROR ? "ERROR" : "INFO",
      format, args);
  va_end(args);
  return 0;
}

int32_t PrintPopup(int32_t, const char* format, ...) {
  va_list args;
  va_start(args, format);
  Add("POPUP", format, args);
  va_end(args);
  return 0;
}

}  // namespace

MemoryHost::MemoryHost() {
  g_host = this;
  kd.Print = Print;
  kd.PrintEx = PrintEx;
  kd.PrintPopup = PrintPopup;
  kd.OpenFile = Open;
  kd.CloseFile = Close;
  kd.ReadFileBytes = Read;
  kd.SeekFile = Seek;
  core = static_cast<EngineCore*>(calloc(1, sizeof(EngineCore)));  // 200+ KiB
  core->kd = &kd;
}

MemoryHost::~MemoryHost() {
  free(core);
  g_host = nullptr;
}

bool MemoryHost::Logged(const std::string& line) const {
  for (const std::string& l : log)
    if (l == line) return true;
  return false;
}

std::string MemoryHost::LogText() const {
  std::string all;
  for (const std::string& l : log) all += l;
  return all;
}

}  // namespace snd_test
