#include "snd_std/byte_source.h"

#include <string.h>

namespace snd_std {

size_t MemorySource::Read(void* buffer, size_t size) {
  size_t left = size_ - position_;
  if (size > left) size = left;
  if (size) memcpy(buffer, data_ + position_, size);
  position_ += size;
  return size;
}

bool MemorySource::Seek(int64_t offset) {
  if (offset < 0 || static_cast<uint64_t>(offset) > size_) return false;
  position_ = static_cast<size_t>(offset);
  return true;
}

}  // namespace snd_std
