// The one place the host shows a system message box.
#pragma once

// Shows a modal message box (flags are the system's MB_* values) owned by the given window
// (an HWND, or null) and returns the button id. Automated runs answer through the test hook.
int KDI_ShowMessageBox(const char* text, const char* caption, unsigned int flags, void* owner = nullptr);
