// Directory services: creating folders (kd entry 25), deleting files (30), listing what a folder
// holds across search paths and pak archives (43, 44).
#pragma once

#include <stdint.h>

#include "kalde/base.h"
#include "kalde/services.h"

// Creates the folder with every missing parent; always returns false. Folders under user:// are
// made usable by every local account.
kd_bool KD_CreateDirectory(const char* path);
// True when the file was deleted.
kd_bool KD_DeleteFile(const char* path);
// Lists names under folder (relative, or res:// which is refused) matching "*.ext" across the
// search paths: per search path its archive's entries, then the disk. True when any was found.
// Names a list still holds from an earlier FindFiles are freed first, so a list may be reused.
kd_bool KD_FindFiles(FileList* list, const char* folder, const char* wildcard, kd_bool recurse);
// Frees names FindFiles handed out and empties the list; a list with count 0 is left alone, and
// names the host did not hand out (or already took back) are never freed.
void KD_FreeFileList(FileList* list);
// Name arrays FindFiles handed out that are not freed yet.
int32_t KDI_FileListsHandedOut();

// Creates a disk folder (separators "/", trailing "/" optional) with every missing parent from
// character 5 on, under CREATE_DIR. Only folders under the roots are created.
void KDI_CreateDiskDirectories(const char* disk_path);
