// The system folders the roots are built from.
#pragma once

#include <stddef.h>

struct KdUserFolders {
  char user_data[512];         // per-user application data
  char shared_user_data[512];  // all-users application data
  char documents[512];
  char program[512];           // folder of the host executable
  char desktop[512];
};

// Asks the shell for its folders (creating missing ones) and finds the executable's folder.
// Separators are left as the system gives them.
void KDI_FetchUserFolders(KdUserFolders* folders);
