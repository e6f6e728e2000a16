// The one place the host shows a system message box.
#pragma once

// Shows a modal message box (flags are the system's MB_* values) and returns the button id.
int KDI_ShowMessageBox(const char* text, const char* caption, unsigned int flags);
