#include "fs/user_folders.h"

#include <windows.h>
#include <shlobj.h>
#include <string.h>

namespace {

// The shell creates a missing folder when asked with CSIDL_FLAG_CREATE. When it cannot give
// the folder, the buffer keeps what the call left (normally empty) and start-up goes on.
void FetchShellFolder(int csidl, char* destination) {
  char path[MAX_PATH] = "";
  SHGetFolderPathA(nullptr, csidl | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, path);
  strncpy(destination, path, 511);
  destination[511] = '\0';
}

void FetchProgramFolder(char* destination) {
  char path[MAX_PATH] = "";
  DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (length >= MAX_PATH) length = MAX_PATH - 1;
  path[length] = '\0';
  if (char* slash = strrchr(path, '\\')) *slash = '\0';
  strncpy(destination, path, 511);
  destination[511] = '\0';
}

}  // namespace

void KDI_FetchUserFolders(KdUserFolders* folders) {
  memset(folders, 0, sizeof *folders);
  FetchShellFolder(CSIDL_APPDATA, folders->user_data);
  FetchShellFolder(CSIDL_COMMON_APPDATA, folders->shared_user_data);
  FetchShellFolder(CSIDL_PERSONAL, folders->documents);
  FetchShellFolder(CSIDL_DESKTOPDIRECTORY, folders->desktop);
  FetchProgramFolder(folders->program);
}
