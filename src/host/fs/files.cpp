/*
 * Opens names by asking a fixed, ordered table of openers and wraps the first file found in a
 * counted FileHandle. The read, write, seek and close calls then check the handle and pass the
 * work to the inner file. Opening is re-entrant: the pak opener comes back through
 * KDI_OpenFromSearchPaths for the archive itself, so an open pak member accounts for two handles
 * in the shared counter, its own and the one on the archive.
 */
#include "fs/files.h"

#include <stdlib.h>
#include <string.h>

#include <new>
#include <string>

#include "core/engine.h"
#include "fs/file_opener.h"
#include "fs/http_cache.h"
#include "fs/path_syntax.h"
#include "log/print.h"

namespace {

constexpr int kMaxOpeners = 4;
FileOpener* g_openers[kMaxOpeners];
int g_opener_count = 0;

// The order is the priority: a pak member wins over a loose file of the same path. A nonzero count
// means the table is already filled, so repeated calls add nothing.
void EnsureBuiltInOpeners() {
  if (g_opener_count) return;
  g_openers[g_opener_count++] = KDI_PakOpener();
  g_openers[g_opener_count++] = KDI_DiskOpener();
  g_openers[g_opener_count++] = KDI_HttpOpener();
}

// "r", "w" and "a" mean binary access; null for any other mode.
const char* MapMode(const char* mode) {
  if (!mode) return nullptr;
  static const char* const kModes[][2] = {{"r", "rb"}, {"w", "wb"}, {"a", "ab"}, {"rb", "rb"}, {"wb", "wb"}, {"ab", "ab"}};
  for (const auto& pair : kModes)
    if (strcmp(mode, pair[0]) == 0) return pair[1];
  return nullptr;
}

OpenedFile* Resolve(const char* name, const char* mode) {
  EnsureBuiltInOpeners();
  if (KDI_HasTargetPrefix(name)) {
    for (int i = 0; i < g_opener_count; ++i)
      if (OpenedFile* file = g_openers[i]->Open(name, mode)) return file;
    return nullptr;
  }
  // Relative names are for reading only; writing or appending needs a target prefix.
  if (strcmp(mode, "rb") != 0) return nullptr;
  // Search paths are the outer loop: under each one the archive comes before the loose file.
  std::string candidate;
  for (int32_t s = 0; s < g_core.search_paths.count; ++s) {
    // Path and name are joined with nothing between them, so a search path has to bring its own
    // trailing separator.
    candidate.assign(static_cast<char**>(g_core.search_paths.items)[s]);
    candidate.append(name);
    for (int i = 0; i < g_opener_count; ++i) {
      if (!g_openers[i]->UsesSearchPaths()) continue;
      if (OpenedFile* file = g_openers[i]->Open(candidate.c_str(), "rb")) return file;
    }
  }
  return nullptr;
}

}  // namespace

void KDI_RegisterFileOpener(FileOpener* opener) {
  EnsureBuiltInOpeners();
  // A full table drops the opener silently. The built-in ones take three of the four slots, which
  // leaves one.
  if (!opener || g_opener_count == kMaxOpeners) return;
  for (int i = 0; i < g_opener_count; ++i)
    if (g_openers[i] == opener) return;
  g_openers[g_opener_count++] = opener;
}

FileHandle* KDI_OpenFromSearchPaths(const char* name, const char* mode) {
  if (!name || !mode) return nullptr;
  OpenedFile* file = Resolve(name, mode);
  if (!file) return nullptr;
  FileHandle* handle = new (std::nothrow) FileHandle;
  if (!handle) {
    // No handle will own the inner file, so it is closed here, before it was ever counted.
    file->Close();
    return nullptr;
  }
  // The name is borrowed from the inner file and must not be used after KD_CloseFile.
  handle->name = const_cast<char*>(file->GetName());
  handle->size = file->GetSize();
  handle->file = file;
  // Atomic because worker threads open files too. KD_CloseFile takes the one back.
  __atomic_add_fetch(&g_core.open_file_count, 1, __ATOMIC_SEQ_CST);
  return handle;
}

FileHandle* KD_OpenFile(const char* name, const char* mode) {
  if (!KDI_IsValidEngineName(name)) {
    KD_PrintPopup(KD_LOG_WARNING,
                  "kd->OpenFile: Illegal file name '%s'.\nValid name can start with either res://, user://, or "
                  "relative path like ('ui/').",
                  name ? name : "");
    return nullptr;
  }
  const char* mapped = MapMode(mode);
  if (!mapped) {
    KD_PrintPopup(KD_LOG_WARNING,
                  "kd->OpenFile: Illegal mode '%s' while opening file '%s'\nValid modes are read (\"r\"), write "
                  "(\"w\"), and append (\"a\").\n",
                  mode ? mode : "", name);
    return nullptr;
  }
  return KDI_OpenFromSearchPaths(name, mapped);
}

int32_t KD_CloseFile(FileHandle* file) {
  if (!file) return 0;
  if (__atomic_load_n(&g_core.open_file_count, __ATOMIC_SEQ_CST) < 0)
    KD_PrintPopup(KD_LOG_WARNING, "CloseFile closing too many file handles!\n");
  __atomic_sub_fetch(&g_core.open_file_count, 1, __ATOMIC_SEQ_CST);
  if (!file->file) {
    KD_PrintPopup(KD_LOG_WARNING, "CloseFile: inner file should always exist!\n");
    return 0;
  }
  // Close destroys the inner object itself, so only the handle is left to delete.
  file->file->Close();
  delete file;
  return 0;
}

int32_t KD_ReadFileBytes(void* buffer, int32_t length, FileHandle* file) {
  if (!file || !file->file || !buffer || length <= 0) return 0;
  return file->file->Read(buffer, length);
}

int32_t KD_WriteFileBytes(const void* data, int32_t length, FileHandle* file) {
  if (!file || !file->file || !data || length <= 0) return 0;
  return file->file->Write(data, length);
}

void KD_FlushFile(FileHandle* file) {
  if (file && file->file) file->file->Flush();
}

int32_t KD_TellFile(FileHandle* file) { return file && file->file ? file->file->Tell() : 0; }

kd_bool KD_SeekFile(FileHandle* file, int32_t offset, int32_t whence) {
  return file && file->file && file->file->Seek(offset, whence) ? 1 : 0;
}

int32_t KD_ReadFileChar(FileHandle* file) {
  unsigned char byte = 0;
  // A zero byte in the file gives the same result as the end; use KD_ReadFileBytes where the two
  // must be told apart.
  if (KD_ReadFileBytes(&byte, 1, file) != 1) return 0;
  return byte;
}

namespace {

// size x count as a byte length; 0 when negative or beyond what one call can move.
int32_t ItemBytes(int32_t size, int32_t count) {
  if (size <= 0 || count <= 0) return 0;
  // Multiplied in 64 bits so that the product cannot wrap: 50000 x 50000 is 2500000000, above
  // INT32_MAX, and becomes 0, which KD_ReadFileBytes and KD_WriteFileBytes turn into a transfer of
  // nothing.
  int64_t bytes = static_cast<int64_t>(size) * count;
  return bytes > INT32_MAX ? 0 : static_cast<int32_t>(bytes);
}

}  // namespace

int32_t KD_ReadFile(void* buffer, int32_t size, int32_t count, FileHandle* file) {
  return KD_ReadFileBytes(buffer, ItemBytes(size, count), file);
}

int32_t KD_WriteFile(const void* data, int32_t size, int32_t count, FileHandle* file) {
  return KD_WriteFileBytes(data, ItemBytes(size, count), file);
}

int32_t KDI_OpenFileCount() { return __atomic_load_n(&g_core.open_file_count, __ATOMIC_SEQ_CST); }

void KDI_StartFileOpeners() { EnsureBuiltInOpeners(); }

void KDI_CloseFileOpeners() {
  // Also fills the table when nothing was opened before. The openers stay registered afterwards;
  // they only let go of what they hold.
  EnsureBuiltInOpeners();
  for (int i = 0; i < g_opener_count; ++i) g_openers[i]->CloseAll();
}
