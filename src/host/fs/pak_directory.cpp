// Reading a pak directory. Everything in it comes from the file and is checked before use.
#include <stdio.h>
#include <string.h>

#include <utility>

#include "fs/pak_format.h"

namespace {

// Reads the source through a small buffer and never past its real size.
class PakCursor {
 public:
  explicit PakCursor(const PakSource& source) : source_(source) {}

  // The cast to 32 bits is exact because KDI_ReadPakDirectory refuses files above INT32_MAX before
  // it makes a cursor.
  bool SeekTo(int64_t position) {
    if (position < 0 || position > source_.size) return false;
    if (!source_.seek(source_.context, static_cast<int32_t>(position))) return false;
    position_ = position;
    // Buffered bytes belong to the old place; dropping them makes the next ReadByte refill from
    // the new one.
    buffered_ = used_ = 0;
    return true;
  }

  bool ReadByte(uint8_t* value) {
    if (used_ == buffered_ && !Refill()) return false;
    *value = buffer_[used_++];
    ++position_;
    return true;
  }

  // On false, the bytes before the failure have already been written to the destination.
  bool ReadBytes(void* destination, int32_t length) {
    uint8_t* out = static_cast<uint8_t*>(destination);
    for (int32_t i = 0; i < length; ++i)
      if (!ReadByte(out + i)) return false;
    return true;
  }

  bool ReadInt32(int32_t* value) {
    uint8_t bytes[4];
    if (!ReadBytes(bytes, 4)) return false;
    *value = static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                                  static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
    return true;
  }

  // Counts the bytes handed out, not those fetched: the source itself may be up to 4096 bytes
  // further on.
  int64_t position() const { return position_; }

 private:
  // Called only when the buffer is used up, the one moment when position_ and the source's own
  // position agree. A short read is fine, since the next refill asks for the rest.
  bool Refill() {
    int64_t left = source_.size - position_;
    if (left <= 0) return false;
    int32_t wanted = left < static_cast<int64_t>(sizeof buffer_) ? static_cast<int32_t>(left)
                                                                 : static_cast<int32_t>(sizeof buffer_);
    int32_t got = source_.read(source_.context, buffer_, wanted);
    if (got <= 0) return false;
    buffered_ = got;
    used_ = 0;
    return true;
  }

  // Held by reference, so the source must outlive the cursor.
  const PakSource& source_;
  int64_t position_ = 0;
  uint8_t buffer_[4096];
  int32_t buffered_ = 0;
  int32_t used_ = 0;
};

// Returns false so that a check can report and leave in one statement. Both numbers are passed as
// long long, so formats must use %lld; a format with fewer placeholders ignores the rest.
bool Fail(std::string* problem, const char* format, long long a = 0, long long b = 0) {
  if (problem) {
    char text[160];
    snprintf(text, sizeof text, format, a, b);
    *problem = text;
  }
  return false;
}

}  // namespace

bool KDI_ReadPakDirectory(const PakSource& source, PakDirectory* directory, std::string* problem) {
  // Cleared first so that a reused directory keeps no old members. After a failure further down it
  // may still hold the entries read so far, so callers must go by the result.
  directory->entries.clear();
  if (source.size < kPakHeaderSize) return Fail(problem, "file too small for a pak header (%lld bytes)", source.size);
  if (source.size > INT32_MAX) return Fail(problem, "file too large for a pak archive (%lld bytes)", source.size);
  PakCursor cursor(source);
  if (!cursor.SeekTo(0)) return Fail(problem, "cannot seek to the header");
  char magic[8];
  int32_t directory_offset = 0, total_size = 0;
  if (!cursor.ReadBytes(magic, 8) || !cursor.ReadInt32(&directory_offset) || !cursor.ReadInt32(&total_size))
    return Fail(problem, "cannot read the header");
  // Compared with memcmp because the magic contains 0 bytes, where a string comparison would stop.
  if (memcmp(magic, kPakMagic, sizeof magic) != 0) return Fail(problem, "not a pak archive (wrong magic)");
  if (total_size != source.size)
    return Fail(problem, "size field says %lld bytes but the file has %lld", total_size, source.size);
  // The last 4 bytes are kept free for the entry count that stands at this offset.
  if (directory_offset < kPakHeaderSize || directory_offset > source.size - 4)
    return Fail(problem, "directory offset %lld lies outside the file", directory_offset);
  int32_t count = 0;
  if (!cursor.SeekTo(directory_offset) || !cursor.ReadInt32(&count)) return Fail(problem, "cannot read the directory");
  // Every entry needs at least 17 bytes, which bounds the count by what is left of the file.
  int64_t room = source.size - cursor.position();
  // With a 100-byte file and the directory at 62, the cursor is at 66 after the count; 34 bytes
  // are left, so at most 34 / 17 = 2 entries pass. This limits the loop before any entry is
  // stored.
  if (count < 0 || count > room / kPakMinEntrySize)
    return Fail(problem, "directory claims %lld entries, room for at most %lld", count, room / kPakMinEntrySize);
  directory->file_size = total_size;
  directory->directory_offset = directory_offset;
  for (int32_t i = 0; i < count; ++i) {
    PakEntry entry;
    char name[kPakMaxNameLength + 1];
    size_t length = 0;
    for (;;) {
      uint8_t byte;
      if (!cursor.ReadByte(&byte)) return Fail(problem, "entry %lld: name runs past the end of the file", i);
      if (byte == 0) break;
      // Tested after the check for the 0 byte, so a name of exactly 511 bytes still passes.
      if (length == kPakMaxNameLength)
        return Fail(problem, "entry %lld: name longer than %lld bytes", i, static_cast<long long>(kPakMaxNameLength));
      name[length++] = static_cast<char>(byte);
    }
    entry.name.assign(name, length);
    if (!cursor.ReadInt32(&entry.offset) || !cursor.ReadInt32(&entry.size) || !cursor.ReadInt32(&entry.reserved1) ||
        !cursor.ReadInt32(&entry.reserved2))
      return Fail(problem, "entry %lld: record runs past the end of the file", i);
    // The sum is taken in 64 bits: an offset and a size of 2000000000 each would overflow 32 bits
    // and could slip under the file size. An empty member at the very end of the file is allowed.
    if (entry.offset < 0 || entry.size < 0 ||
        static_cast<int64_t>(entry.offset) + entry.size > source.size)
      return Fail(problem, "entry %lld: data lies outside the file (offset %lld)", i, entry.offset);
    directory->entries.push_back(std::move(entry));
  }
  return true;
}
