// File handles: the kd file operations (entries 31 to 42), the resolution of names through the
// openers and search paths, and the open-file counter.
#pragma once

#include <stdint.h>

#include "kalde/base.h"
#include "kalde/services.h"

// kd operations.
FileHandle* KD_OpenFile(const char* name, const char* mode);
int32_t KD_CloseFile(FileHandle* file);
int32_t KD_ReadFileBytes(void* buffer, int32_t length, FileHandle* file);
int32_t KD_WriteFileBytes(const void* data, int32_t length, FileHandle* file);
void KD_FlushFile(FileHandle* file);
int32_t KD_TellFile(FileHandle* file);
kd_bool KD_SeekFile(FileHandle* file, int32_t offset, int32_t whence);
// The next byte as 0 to 255; 0 at the end of the file.
int32_t KD_ReadFileChar(FileHandle* file);
// Both count bytes, not items: size x count are requested.
int32_t KD_ReadFile(void* buffer, int32_t size, int32_t count, FileHandle* file);
int32_t KD_WriteFile(const void* data, int32_t size, int32_t count, FileHandle* file);

// The resolution behind OpenFile, without its name and mode checks (mode is "rb", "wb" or
// "ab"): a prefixed name goes to the openers in order, a relative one (reading only) through
// every search path, archive before loose file. Counts the handle it returns.
FileHandle* KDI_OpenFromSearchPaths(const char* name, const char* mode);

// Handles open right now (EngineCore.open_file_count).
int32_t KDI_OpenFileCount();

// Start of the openers in PreInit, and their release at shutdown (after the caller printed
// "Closing File Openers...").
void KDI_StartFileOpeners();
void KDI_CloseFileOpeners();
