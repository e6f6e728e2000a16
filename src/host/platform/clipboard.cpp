/*
 * Copies ANSI text to and from the Windows clipboard. Each function opens the clipboard for the
 * host window and, once that succeeded, runs through to one CloseClipboard, since other programs
 * cannot open it meanwhile.
 */
#include "platform/clipboard.h"

#include <windows.h>
#include <stdlib.h>
#include <string.h>

#include "core/engine.h"

void KDI_ClipboardSetText(const char* text) {
  if (!text || !OpenClipboard(static_cast<HWND>(g_core.window))) return;
  EmptyClipboard();
  size_t size = strlen(text) + 1;
  // The size counts the terminator, so an empty text gives 1 and ends here with the clipboard
  // emptied.
  if (size > 1) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (block) {
      void* data = GlobalLock(block);
      if (data) {
        memcpy(data, text, size);
        GlobalUnlock(block);
        // The clipboard owns the block once it took it.
        if (!SetClipboardData(CF_TEXT, block)) GlobalFree(block);
      } else {
        GlobalFree(block);
      }
    }
  }
  CloseClipboard();
}

char* KDI_ClipboardGetText() {
  // A failed open also returns an allocated empty text, so the caller can free it like any other
  // result.
  if (!IsClipboardFormatAvailable(CF_TEXT) || !OpenClipboard(static_cast<HWND>(g_core.window))) return strdup("");
  char* copy = nullptr;
  if (HANDLE block = GetClipboardData(CF_TEXT)) {
    if (const char* data = static_cast<const char*>(GlobalLock(block))) {
      // The block may lack its terminator; never read past its size.
      size_t size = GlobalSize(block);
      size_t length = strnlen(data, size);
      copy = static_cast<char*>(malloc(length + 1));
      if (copy) {
        memcpy(copy, data, length);
        copy[length] = '\0';
      }
      GlobalUnlock(block);
    }
  }
  CloseClipboard();
  return copy ? copy : strdup("");
}
