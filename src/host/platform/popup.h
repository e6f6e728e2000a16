// Popups: message boxes for errors, warnings and notices, shown through the test hook in
// automated runs (KALDE_TEST_POPUP_ANSWER, see popup_test_hook.h).
#pragma once

// Popup types.
enum {
  KD_POPUP_NOTICE = 0,         // caption alone, OK
  KD_POPUP_WARNING = 1,        // caption + " Warning", OK and Cancel
  KD_POPUP_ERROR = 2,          // caption + " Error", OK and Cancel
  KD_POPUP_ERROR_YES_NO = 3    // caption + " Error", Yes, No and Cancel
};

// Logs the text at the popup's level (a notice at INFO, a yes/no error at ERROR), shows the popup
// and returns 1 (nothing chosen), 4 (OK, or not shown off the main thread), 5 (yes) or 6 (no).
// Cancel ends the process with exit code -1.
int KDI_Popup(int type, const char* text);
// The same for a text the caller has logged already (PrintPopup's "[POPUP] ..." line).
int KDI_ShowPopupUnlogged(int type, const char* text);
// The blocking part of KDI_Popup: the message box itself, on the calling thread.
int KDI_ShowPopupMessageBox(int type, const char* text);
