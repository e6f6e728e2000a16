// Writing pak archives (the pak tool and test fixtures) and reading their directory from disk.
#include <stdio.h>
#include <string.h>
#include <strings.h>

#include "fs/pak_format.h"

namespace {

// Stores the low byte first whatever the host's byte order: 0x0110 becomes 10 01 00 00. The four
// bytes must already exist, since nothing here grows the image.
void PutInt32(std::vector<uint8_t>& image, size_t at, uint32_t value) {
  image[at] = static_cast<uint8_t>(value);
  image[at + 1] = static_cast<uint8_t>(value >> 8);
  image[at + 2] = static_cast<uint8_t>(value >> 16);
  image[at + 3] = static_cast<uint8_t>(value >> 24);
}

void AppendInt32(std::vector<uint8_t>& image, uint32_t value) {
  image.resize(image.size() + 4);
  PutInt32(image, image.size() - 4, value);
}

// Returns false so that a failed check can report and leave in one statement; a null problem drops
// the text.
bool Refuse(std::string* problem, const std::string& text) {
  if (problem) *problem = text;
  return false;
}

// A name the reader can serve as a member of an engine path.
bool CheckName(const std::string& name, std::string* problem) {
  if (name.empty()) return Refuse(problem, "empty member name");
  if (name.size() > kPakMaxNameLength) return Refuse(problem, "member name longer than 511 bytes: " + name);
  // The directory ends each name with a 0 byte, so one inside the name would cut it short and
  // misplace the values after it.
  if (name.find('\0') != std::string::npos) return Refuse(problem, "member name holds a 0 byte");
  if (name.find('\\') != std::string::npos) return Refuse(problem, "member name must use '/': " + name);
  if (name[0] == '/') return Refuse(problem, "member name must be relative: " + name);
  if (name.find("..") != std::string::npos) return Refuse(problem, "member name holds '..': " + name);
  return true;
}

struct StdioContext {
  FILE* file;
};

int32_t StdioRead(void* context, void* buffer, int32_t length) {
  return static_cast<int32_t>(fread(buffer, 1, static_cast<size_t>(length), static_cast<StdioContext*>(context)->file));
}

bool StdioSeek(void* context, int32_t position) {
  return fseek(static_cast<StdioContext*>(context)->file, position, SEEK_SET) == 0;
}

}  // namespace

bool KDI_BuildPakImage(const std::vector<PakInput>& members, std::vector<uint8_t>* image, std::string* problem) {
  for (size_t i = 0; i < members.size(); ++i) {
    if (!CheckName(members[i].name, problem)) return false;
    for (size_t j = 0; j < i; ++j)
      if (strcasecmp(members[i].name.c_str(), members[j].name.c_str()) == 0)
        return Refuse(problem, "two members named " + members[i].name + " (names ignore letter case)");
  }
  uint64_t total = kPakHeaderSize + 4;
  // Each member costs its data, its name, the ending 0 and four 32-bit values: 10 bytes named
  // a.txt take 10 + 5 + 1 + 16 = 32. Summing in 64 bits before anything is written keeps the later
  // 32-bit casts exact and leaves *image untouched on refusal.
  for (const PakInput& member : members) total += member.data.size() + member.name.size() + 1 + 16;
  if (total > INT32_MAX) return Refuse(problem, "archive would exceed 2 GiB");

  std::vector<uint8_t>& out = *image;
  out.assign(kPakHeaderSize, 0);
  memcpy(out.data(), kPakMagic, sizeof kPakMagic);
  std::vector<uint32_t> offsets;
  for (const PakInput& member : members) {
    // Offsets count from the start of the archive, because the image already holds the header.
    offsets.push_back(static_cast<uint32_t>(out.size()));
    out.insert(out.end(), member.data.begin(), member.data.end());
  }
  uint32_t directory_offset = static_cast<uint32_t>(out.size());
  AppendInt32(out, static_cast<uint32_t>(members.size()));
  for (size_t i = 0; i < members.size(); ++i) {
    const std::string& name = members[i].name;
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(0);
    AppendInt32(out, offsets[i]);
    AppendInt32(out, static_cast<uint32_t>(members[i].data.size()));
    AppendInt32(out, 0);  // reserved values: the reader ignores them
    AppendInt32(out, 0);
  }
  // These two header fields stayed 0 until now because the directory's place and the total size
  // are known once everything is appended.
  PutInt32(out, 8, directory_offset);
  PutInt32(out, 12, static_cast<uint32_t>(out.size()));
  return true;
}

bool KDI_WritePakFile(const char* disk_path, const std::vector<PakInput>& members, std::string* problem) {
  std::vector<uint8_t> image;
  // The image is complete before the file is opened, so a refused member list leaves an existing
  // file at disk_path as it was.
  if (!KDI_BuildPakImage(members, &image, problem)) return false;
  FILE* file = fopen(disk_path, "wb");
  if (!file) return Refuse(problem, std::string("cannot create ") + disk_path);
  bool written = fwrite(image.data(), 1, image.size(), file) == image.size();
  // fclose flushes what stdio still buffers, so a full disk may show up here first. The partial
  // file is then removed.
  if (fclose(file) != 0) written = false;
  if (!written) {
    remove(disk_path);
    return Refuse(problem, std::string("cannot write ") + disk_path);
  }
  return true;
}

bool KDI_ReadPakFileDirectory(const char* disk_path, PakDirectory* directory, std::string* problem) {
  FILE* file = fopen(disk_path, "rb");
  if (!file) return Refuse(problem, std::string("cannot open ") + disk_path);
  StdioContext context{file};
  // The source borrows the context on this stack and the open file, so it is good until the fclose
  // below. Its size stays 0 if seeking to the end fails.
  PakSource source{&context, StdioRead, StdioSeek, 0};
  if (fseeko64(file, 0, SEEK_END) == 0) source.size = ftello64(file);
  bool ok = KDI_ReadPakDirectory(source, directory, problem);
  fclose(file);
  return ok;
}
