// Automated runs must never wait on a person. When KALDE_TEST_POPUP_ANSWER is set, a popup
// is not shown: it is appended to the transcript named by KALDE_TEST_POPUP_LOG (if set) and
// answered with the chosen button ("ok", "cancel", "abort", "retry", "ignore", "yes", "no"
// or a number).
#pragma once

// Returns true and stores the button id when popups are answered automatically.
bool KDI_TestPopupAnswer(const char* caption, const char* text, int* answer);
