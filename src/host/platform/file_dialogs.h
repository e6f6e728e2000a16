// The system's open and save dialogs (the extension calls "OpenFileDialog" and "SaveFileDialog").
#pragma once

#include <stddef.h>

// Shows the open dialog (open true: the file must exist) or the save dialog, owned by the game
// window, with filter in the system's double-zero-terminated form and its first entry selected.
// The current folder is left as it was. True with the chosen path in path (size bytes, at most
// 259 characters); false on cancel. Automated runs answer it through the popup test hook.
bool KDI_RunFileDialog(bool open, const char* filter, char* path, size_t size);
