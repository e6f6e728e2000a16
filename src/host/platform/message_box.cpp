/*
 * Shows a modal system box unless the test hook answers first; null text or caption becomes an
 * empty string.
 */
#include "platform/message_box.h"

#include <windows.h>

#include "platform/popup_test_hook.h"

int KDI_ShowMessageBox(const char* text, const char* caption, unsigned int flags, void* owner) {
  int answer = 0;
  if (KDI_TestPopupAnswer(caption, text, &answer)) return answer;
  return MessageBoxA(static_cast<HWND>(owner), text ? text : "", caption ? caption : "", flags | MB_SETFOREGROUND);
}
