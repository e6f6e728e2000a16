#include "platform/message_box.h"

#include <windows.h>

#include "platform/popup_test_hook.h"

int KDI_ShowMessageBox(const char* text, const char* caption, unsigned int flags) {
  int answer = 0;
  if (KDI_TestPopupAnswer(caption, text, &answer)) return answer;
  return MessageBoxA(nullptr, text ? text : "", caption ? caption : "", flags | MB_SETFOREGROUND);
}
