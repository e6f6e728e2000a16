// Members of pak archives. Archives are opened on the first request that names their folder and
// stay open with one handle; each open member holds one more handle on the archive file.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "fs/file_opener.h"
#include "fs/files.h"
#include "fs/pak_archives.h"
#include "fs/pak_format.h"
#include "fs/path_syntax.h"
#include "log/print.h"

namespace {

struct PakArchive {
  std::string path;  // engine path, e.g. res://gfx.pak
  PakDirectory directory;
  FileHandle* directory_handle = nullptr;
};

// One looked-for archive path; archive is null when it was missing or damaged.
struct PakListEntry {
  std::string path;
  std::unique_ptr<PakArchive> archive;
};

// Worker threads may open files too, so the list has a lock. Nothing is printed while it is
// held: the log may open files itself.
std::recursive_mutex g_pak_lock;
std::vector<PakListEntry>& PakList() {
  static std::vector<PakListEntry> list = [] {
    std::vector<PakListEntry> initial;
    initial.reserve(32);
    return initial;
  }();
  return list;
}

int32_t HandleRead(void* context, void* buffer, int32_t length) {
  return KD_ReadFileBytes(buffer, length, static_cast<FileHandle*>(context));
}

bool HandleSeek(void* context, int32_t position) {
  return KD_SeekFile(static_cast<FileHandle*>(context), position, 0) != 0;
}

std::unique_ptr<PakArchive> LoadArchive(const char* archive_path) {
  FileHandle* handle = KDI_OpenFromSearchPaths(archive_path, "rb");
  if (!handle) return nullptr;
  std::unique_ptr<PakArchive> archive(new (std::nothrow) PakArchive);
  std::string problem;
  PakSource source{handle, HandleRead, HandleSeek, handle->size};
  if (!archive || !KDI_ReadPakDirectory(source, &archive->directory, &problem)) {
    KD_CloseFile(handle);
    // A damaged archive is never used in this run; the loose files of its folder serve instead.
    KD_PrintEx(KD_LOG_WARNING, "Damaged pak '%s' (%s), using loose files instead.\n", archive_path,
               archive ? problem.c_str() : "out of memory");
    return nullptr;
  }
  archive->path = archive_path;
  archive->directory_handle = handle;
  KD_Print("Opening new pak '%s'.\n", archive_path);
  return archive;
}

// The archive of that path, opened on first use; null when missing or damaged.
PakArchive* FindArchive(const char* archive_path) {
  {
    std::lock_guard<std::recursive_mutex> lock(g_pak_lock);
    for (PakListEntry& entry : PakList())
      if (entry.path == archive_path) return entry.archive.get();
  }
  std::unique_ptr<PakArchive> loaded = LoadArchive(archive_path);
  std::lock_guard<std::recursive_mutex> lock(g_pak_lock);
  // Another thread may have entered it meanwhile; the first entry stays.
  for (PakListEntry& entry : PakList())
    if (entry.path == archive_path) {
      if (loaded) KD_CloseFile(loaded->directory_handle);
      return entry.archive.get();
    }
  PakList().push_back(PakListEntry{archive_path, std::move(loaded)});
  return PakList().back().archive.get();
}

class PakMemberFile final : public OpenedFile {
 public:
  PakMemberFile(std::string name, FileHandle* archive, int32_t start, int32_t size)
      : name_(std::move(name)), archive_(archive), start_(start), size_(size) {}

  // Reads and seeks stay inside the member.
  bool Seek(int32_t offset, int32_t whence) override {
    int64_t base;
    if (whence == 0) base = 0;
    else if (whence == 1) base = Tell();
    else if (whence == 2) base = size_;
    else return false;
    int64_t target = base + offset;
    if (target < 0 || target > size_) return false;
    return KD_SeekFile(archive_, static_cast<int32_t>(start_ + target), 0) != 0;
  }
  int32_t Tell() override { return KD_TellFile(archive_) - start_; }
  int32_t GetSize() override { return size_; }
  const char* GetName() override { return name_.c_str(); }
  void Flush() override {}
  int32_t Read(void* buffer, int32_t length) override {
    int32_t left = size_ - Tell();
    if (length > left) length = left;
    if (length <= 0) return 0;
    return KD_ReadFileBytes(buffer, length, archive_);
  }
  int32_t Write(const void*, int32_t) override { return 0; }
  void Close() override {
    KD_CloseFile(archive_);
    delete this;
  }

 private:
  ~PakMemberFile() override = default;

  std::string name_;
  FileHandle* archive_;
  int32_t start_;
  int32_t size_;
};

class PakOpener final : public FileOpener {
 public:
  OpenedFile* Open(const char* path, const char* mode) override {
    if (!path || !mode || strcmp(mode, "rb") != 0) return nullptr;
    if (KDI_TargetPrefixIs(path, "http")) return nullptr;
    char archive_path[600];
    const char* member_name = nullptr;
    // Files at the top of a target never come from an archive.
    if (!KDI_SplitPakPath(path, archive_path, sizeof archive_path, &member_name)) return nullptr;
    PakArchive* archive = FindArchive(archive_path);
    if (!archive) return nullptr;
    const PakEntry* member = nullptr;
    for (const PakEntry& entry : archive->directory.entries)
      if (strcasecmp(entry.name.c_str(), member_name) == 0) {
        member = &entry;
        break;
      }
    if (!member) return nullptr;
    FileHandle* handle = KDI_OpenFromSearchPaths(archive_path, mode);
    if (!handle) return nullptr;
    PakMemberFile* file = new (std::nothrow) PakMemberFile(member->name, handle, member->offset, member->size);
    if (!file) {
      KD_CloseFile(handle);
      return nullptr;
    }
    file->Seek(0, 0);
    return file;
  }

  void CloseAll() override {
    std::vector<PakListEntry> closing;
    {
      std::lock_guard<std::recursive_mutex> lock(g_pak_lock);
      closing.swap(PakList());
      PakList().reserve(32);
    }
    for (PakListEntry& entry : closing)
      if (entry.archive) KD_CloseFile(entry.archive->directory_handle);
  }

  bool UsesSearchPaths() override { return true; }
};

}  // namespace

FileOpener* KDI_PakOpener() {
  static PakOpener opener;
  return &opener;
}

bool KDI_ForEachPakEntry(const char* archive_path, void (*visit)(const char* name, void* context), void* context) {
  PakArchive* archive = archive_path ? FindArchive(archive_path) : nullptr;
  if (!archive) return false;
  for (const PakEntry& entry : archive->directory.entries) visit(entry.name.c_str(), context);
  return true;
}
