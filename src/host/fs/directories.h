// Directory services: creating folders (kd entry 25), deleting files (30), listing what a folder
// holds across search paths and pak archives (43, 44).
#pragma once

#include "kalde/base.h"
#include "kalde/services.h"

// Creates the folder with every missing parent; always returns false. Folders under user:// are
// made usable by every local account.
kd_bool KD_CreateDirectory(const char* path);
// True when the file was deleted.
kd_bool KD_DeleteFile(const char* path);
// Lists names under folder (relative, or res:// which is refused) matching "*.ext" across the
// search paths: per search path its archive's entries, then the disk. True when any was found.
kd_bool KD_FindFiles(FileList* list, const char* folder, const char* wildcard, kd_bool recurse);
void KD_FreeFileList(FileList* list);

// Creates a disk folder (separators "/", trailing "/" optional) with every missing parent from
// character 5 on, under CREATE_DIR. Only folders under the roots are created.
void KDI_CreateDiskDirectories(const char* disk_path);
