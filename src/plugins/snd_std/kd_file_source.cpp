#include "snd_std/kd_file_source.h"

#include "kalde/services.h"

namespace snd_std {

std::unique_ptr<KdFileSource> KdFileSource::Open(KdTable* kd, const char* path) {
  if (!kd || !kd->OpenFile || !path) return nullptr;
  FileHandle* file = kd->OpenFile(path, "rb");
  if (!file) return nullptr;
  return std::unique_ptr<KdFileSource>(new KdFileSource(kd, file));
}

KdFileSource::KdFileSource(KdTable* kd, FileHandle* file) : kd_(kd), file_(file), size_(file->size > 0 ? file->size : 0) {}

KdFileSource::~KdFileSource() { kd_->CloseFile(file_); }

size_t KdFileSource::Read(void* buffer, size_t size) {
  if (size > static_cast<size_t>(size_ - position_)) size = static_cast<size_t>(size_ - position_);
  if (size == 0) return 0;
  int32_t got = kd_->ReadFileBytes(buffer, static_cast<int32_t>(size), file_);
  if (got <= 0) return 0;
  position_ += got;
  return static_cast<size_t>(got);
}

bool KdFileSource::Seek(int64_t offset) {
  if (offset < 0 || offset > size_) return false;
  if (!kd_->SeekFile(file_, static_cast<int32_t>(offset), KD_SEEK_SET)) return false;
  position_ = offset;
  return true;
}

}  // namespace snd_std
