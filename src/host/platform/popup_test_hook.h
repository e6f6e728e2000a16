// Automated runs must never wait on a person. When KALDE_TEST_POPUP_ANSWER is set, a popup
// is not shown: it is appended to the transcript named by KALDE_TEST_POPUP_LOG (if set) and
// answered with the chosen button ("ok", "cancel", "abort", "retry", "ignore", "yes", "no"
// or a number). Developer dialogs are answered the same way; OK takes KALDE_TEST_DIALOG_TEXT
// (when set) as the text typed into the dialog.
#pragma once

#include <stddef.h>

// Returns true and stores the button id when popups are answered automatically.
bool KDI_TestPopupAnswer(const char* caption, const char* text, int* answer);
// The same for a dialog holding an editable text (text_size bytes), which OK may replace.
bool KDI_TestDialogAnswer(const char* caption, char* text, size_t text_size, int* answer);
