// The image code's only contact with files: whole files in, whole files out.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Reads a whole file through the engine's file system (mode "rb") into a new heap block the caller
// frees with free(). False, with nothing allocated, when it cannot be opened or read completely.
bool KDI_ReadWholeFile(const char* name, uint8_t** data, size_t* size);

// The same from a file already open for reading; the caller closes it.
struct FileHandle;
bool KDI_ReadOpenedFile(FileHandle* file, uint8_t** data, size_t* size);

// True when the file system can open the name for reading (the file is closed again at once).
bool KDI_ImageFileExists(const char* name);

// The disk path a save goes to: an engine path (one with "://") mapped to disk, any other path
// used as it stands. A new text the caller frees with free(), or null when it has no disk place.
char* KDI_SaveTargetDiskPath(const char* path);

// Creates or replaces a disk file holding exactly the given bytes.
bool KDI_WriteDiskFile(const char* disk_path, const void* data, size_t size);
