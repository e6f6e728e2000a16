// A ByteSource over a file opened through the host's file operations (kd entries 31 to 37), so
// that sounds load from the resource folder, paks and user:// like every other resource.
#pragma once

#include <memory>

#include "kalde/kd_table.h"
#include "snd_std/byte_source.h"

namespace snd_std {

class KdFileSource final : public ByteSource {
 public:
  // Null when the host cannot open `path`.
  static std::unique_ptr<KdFileSource> Open(KdTable* kd, const char* path);
  ~KdFileSource() override;

  size_t Read(void* buffer, size_t size) override;
  bool Seek(int64_t offset) override;
  int64_t Tell() const override { return position_; }
  int64_t Size() const override { return size_; }

 private:
  KdFileSource(KdTable* kd, FileHandle* file);

  KdTable* kd_;
  FileHandle* file_;
  int64_t size_;
  int64_t position_ = 0;
};

}  // namespace snd_std
