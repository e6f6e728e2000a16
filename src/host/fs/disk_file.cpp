// Ordinary files on disk, reached through the root mapping of engine paths.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <new>

#include "fs/file_opener.h"
#include "fs/paths.h"

namespace {

// Owns both the stream and the name, which must come from malloc because the destructor releases
// it with free. The destructor is private, so an instance has to live on the heap and ends through
// Close.
class DiskFile final : public OpenedFile {
 public:
  DiskFile(char* name, FILE* stream) : name_(name), stream_(stream) {
    // The size is taken once, at open.
    if (fseek(stream_, 0, SEEK_END) == 0) {
      // ftell gives -1 on failure, which is recorded as size 0. Later writes do not change the
      // recorded size.
      long end = ftell(stream_);
      size_ = end > 0 ? static_cast<int32_t>(end) : 0;
    }
    // Undoes the seek to the end, so the first read starts at the beginning.
    fseek(stream_, 0, SEEK_SET);
  }

  bool Seek(int32_t offset, int32_t whence) override {
    static const int kOrigins[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    // The range check guards the table index below.
    if (whence < 0 || whence > 2) return false;
    return fseek(stream_, offset, kOrigins[whence]) == 0;
  }
  int32_t Tell() override { return static_cast<int32_t>(ftell(stream_)); }
  int32_t GetSize() override { return size_; }
  const char* GetName() override { return name_; }
  void Flush() override { fflush(stream_); }
  int32_t Read(void* buffer, int32_t length) override {
    if (!buffer || length <= 0) return 0;
    return static_cast<int32_t>(fread(buffer, 1, static_cast<size_t>(length), stream_));
  }
  int32_t Write(const void* data, int32_t length) override {
    if (!data || length <= 0) return 0;
    return static_cast<int32_t>(fwrite(data, 1, static_cast<size_t>(length), stream_));
  }
  // The pointer is dead after this call.
  void Close() override { delete this; }

 private:
  ~DiskFile() override {
    fclose(stream_);
    free(name_);
  }

  char* name_;  // the engine path it was opened with
  FILE* stream_;
  int32_t size_ = 0;
};

class DiskOpener final : public FileOpener {
 public:
  OpenedFile* Open(const char* path, const char* mode) override {
    if (!path || !mode) return nullptr;
    char* disk_path = KDI_ToDiskPath(path);
    if (!disk_path) return nullptr;
    FILE* stream = fopen(disk_path, mode);
    free(disk_path);
    if (!stream) return nullptr;
    char* name = strdup(path);
    if (!name) {
      fclose(stream);
      return nullptr;
    }
    OpenedFile* file = new (std::nothrow) DiskFile(name, stream);
    // Ownership passes only once the object exists, so on failure the stream and the name are
    // released here and null is returned.
    if (!file) {
      fclose(stream);
      free(name);
    }
    return file;
  }
  // The opener keeps no record of what it opened; each file lives until its own Close.
  void CloseAll() override {}
  bool UsesSearchPaths() override { return true; }
};

}  // namespace

// One shared instance, built on the first call; callers must not delete it.
FileOpener* KDI_DiskOpener() {
  static DiskOpener opener;
  return &opener;
}
