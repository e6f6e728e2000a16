// Handing a link to the system's default handler (a browser, a mail program).
#pragma once

// Opens target with the shell's "open" verb, shown normally. The caller decides what may be opened.
void KDI_ShellOpen(const char* target);

// Tests replace the shell call with a recorder; null restores the real one.
typedef void (*KdShellOpenFn)(const char* target);
void KDI_SetShellOpenForTests(KdShellOpenFn open);
