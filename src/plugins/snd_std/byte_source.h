// Where a decoder reads its file from: memory in tests and for effects, a host file for streamed
// music. Decoders see only this, so they build and test without the host or Windows.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace snd_std {

class ByteSource {
 public:
  virtual ~ByteSource() {}
  // Reads up to `size` bytes; the count read, 0 at the end or on an error.
  virtual size_t Read(void* buffer, size_t size) = 0;
  // Moves to `offset` from the start; false when outside the source.
  virtual bool Seek(int64_t offset) = 0;
  virtual int64_t Tell() const = 0;
  virtual int64_t Size() const = 0;
};

// Reads a block of memory that the caller keeps alive.
class MemorySource final : public ByteSource {
 public:
  MemorySource(const void* data, size_t size) : data_(static_cast<const uint8_t*>(data)), size_(size) {}
  size_t Read(void* buffer, size_t size) override;
  bool Seek(int64_t offset) override;
  int64_t Tell() const override { return static_cast<int64_t>(position_); }
  int64_t Size() const override { return static_cast<int64_t>(size_); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

}  // namespace snd_std
