// The pak archive format: an 16-byte header ("PAK\0V11\0", directory offset, total size), member
// data stored uncompressed anywhere in the file, and a directory of N entries (name up to and
// including its 0 byte, offset, size, two reserved words). All integers 32-bit little-endian.
// Free of windows.h: the host, the pak tool and the tests share it.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

constexpr char kPakMagic[8] = {'P', 'A', 'K', '\0', 'V', '1', '1', '\0'};
constexpr int32_t kPakHeaderSize = 16;
// Longest member name in bytes, without its terminating 0.
constexpr size_t kPakMaxNameLength = 511;
// A directory entry takes at least a 0 byte and four 32-bit words.
constexpr int32_t kPakMinEntrySize = 1 + 16;

struct PakEntry {
  std::string name;     // "/" separators, relative to the archive's folder
  int32_t offset = 0;   // from the start of the file
  int32_t size = 0;
  int32_t reserved1 = 0;  // read, never used
  int32_t reserved2 = 0;
};

struct PakDirectory {
  int32_t file_size = 0;
  int32_t directory_offset = 0;
  std::vector<PakEntry> entries;
};

// Where the directory reader gets its bytes: the engine reads through a FileHandle, the pak tool
// through a stdio stream, tests from memory.
struct PakSource {
  void* context;
  // Reads up to length bytes at the current position; returns the number read.
  int32_t (*read)(void* context, void* buffer, int32_t length);
  // Moves to an absolute position; false on failure.
  bool (*seek)(void* context, int32_t position);
  // The real size of the archive file in bytes.
  int64_t size;
};

// Reads and checks the header and the whole directory. The directory is untrusted: the count,
// every name, offset and size are checked against the file's real extent, and any violation
// (as any read past the end) makes the archive damaged: false, with the reason in problem.
bool KDI_ReadPakDirectory(const PakSource& source, PakDirectory* directory, std::string* problem);

// A member to pack.
struct PakInput {
  std::string name;
  std::vector<uint8_t> data;
};

// Builds a whole archive in memory: header, member data in the given order, then the directory.
// Names must be usable members: not empty, at most 511 bytes, no "\", no leading "/", no "..",
// and no two equal when letter case is ignored (the reader takes the first match). False, with
// the reason in problem, when a name breaks the rule or the archive would exceed 2 GiB.
bool KDI_BuildPakImage(const std::vector<PakInput>& members, std::vector<uint8_t>* image,
                       std::string* problem);
// Builds the archive and writes it to a disk file.
bool KDI_WritePakFile(const char* disk_path, const std::vector<PakInput>& members, std::string* problem);
// Reads the directory of a pak file on disk (the pak tool's listing).
bool KDI_ReadPakFileDirectory(const char* disk_path, PakDirectory* directory, std::string* problem);
