// The open-file objects behind FileHandle and the openers that make them. Free of windows.h.
#pragma once

#include <stdint.h>

#include "kalde/base.h"

// An open file. Programs only hold it through FileHandle.file.
struct OpenedFile {
  // whence: 0 from the start, 1 from the current position, 2 from the end. True on success.
  virtual bool Seek(int32_t offset, int32_t whence) = 0;
  virtual int32_t Tell() = 0;
  virtual int32_t GetSize() = 0;
  virtual const char* GetName() = 0;
  virtual void Flush() = 0;
  virtual int32_t Read(void* buffer, int32_t length) = 0;
  virtual int32_t Write(const void* data, int32_t length) = 0;
  // Closes the file and destroys the object.
  virtual void Close() = 0;

 protected:
  virtual ~OpenedFile() = default;
};

// Turns an engine path into an OpenedFile. Refusals are silent (null).
class FileOpener {
 public:
  virtual OpenedFile* Open(const char* path, const char* mode) = 0;
  virtual bool IsAvailable() { return true; }
  // Releases everything the opener holds (shutdown).
  virtual void CloseAll() = 0;
  // Whether the opener serves relative names through the search paths.
  virtual bool UsesSearchPaths() = 0;

 protected:
  virtual ~FileOpener() = default;
};

// The pak and disk openers, tried first and second; the HTTP opener (fs/http_cache.h) third.
FileOpener* KDI_PakOpener();
FileOpener* KDI_DiskOpener();
// Adds an opener after the built-in ones; at most a few exist.
void KDI_RegisterFileOpener(FileOpener* opener);
