// Plain text on the system clipboard (the extension calls "Clipboard_SetText" / "_GetText").
#pragma once

// Puts the text on the clipboard; an empty text empties it. Nothing for null.
void KDI_ClipboardSetText(const char* text);
// The clipboard's plain text as a new text (malloc, caller frees); never null.
char* KDI_ClipboardGetText();
