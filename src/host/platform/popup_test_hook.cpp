/*
 * Answers popups and dialogs from environment variables instead of waiting for a person.
 * KDI_TestPopupAnswer turns the chosen answer into a button id and adds a transcript line when a
 * log path is set; KDI_TestDialogAnswer goes through it first and may then replace the dialog's
 * text. The variables are read on each call, so nothing is kept between popups.
 */
#include "platform/popup_test_hook.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// Button ids as the system message box returns them.
struct NamedAnswer {
  const char* name;
  int id;
};
const NamedAnswer kAnswers[] = {{"ok", 1},    {"cancel", 2}, {"abort", 3}, {"retry", 4},
                                {"ignore", 5}, {"yes", 6},    {"no", 7}};

// Names match in any letter case; other text is read as a number, so "6" gives 6, while "0", "-2"
// or an unknown word gives 1 (OK).
int ParseAnswer(const char* value) {
  for (const NamedAnswer& answer : kAnswers)
    if (strcasecmp(value, answer.name) == 0) return answer.id;
  int number = atoi(value);
  return number > 0 ? number : 1;
}

// One line per popup: caption, tab, text with line ends written as "\n", tab, answer.
void AppendTranscript(const char* path, const char* caption, const char* text, int answer) {
  FILE* file = fopen(path, "ab");
  if (!file) return;
  fputs(caption ? caption : "", file);
  fputc('\t', file);
  for (const char* c = text ? text : ""; *c; ++c) {
    if (*c == '\n') fputs("\\n", file);
    else if (*c != '\r') fputc(*c, file);
  }
  fprintf(file, "\t%d\n", answer);
  fclose(file);
}

}  // namespace

bool KDI_TestPopupAnswer(const char* caption, const char* text, int* answer) {
  const char* chosen = getenv("KALDE_TEST_POPUP_ANSWER");
  if (!chosen || !*chosen) return false;
  *answer = ParseAnswer(chosen);
  if (const char* transcript = getenv("KALDE_TEST_POPUP_LOG"))
    if (*transcript) AppendTranscript(transcript, caption, text, *answer);
  return true;
}

bool KDI_TestDialogAnswer(const char* caption, char* text, size_t text_size, int* answer) {
  if (!KDI_TestPopupAnswer(caption, text, answer)) return false;
  const char* typed = getenv("KALDE_TEST_DIALOG_TEXT");
  // The transcript already holds the text as it was before this replacement; a longer typed text
  // is cut to text_size - 1 characters.
  if (*answer == 1 && typed && text && text_size) snprintf(text, text_size, "%s", typed);
  return true;
}
