// Platform services reached through ExtensionCall: clipboard, links and mail, region, raw input,
// the file dialogs and the developer edit dialogs.
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "core/engine.h"
#include "data/extension_calls.h"
#include "fs/path_syntax.h"
#include "fs/paths.h"
#include "log/print.h"
#include "platform/clipboard.h"
#include "platform/developer_dialogs.h"
#include "platform/file_dialogs.h"
#include "platform/input_state.h"
#include "platform/shell_open.h"
#include "platform/window.h"

namespace {

bool Is(const char* text, const char* expected) { return text && strcmp(text, expected) == 0; }

bool HasScheme(const char* link, const char* scheme) { return link && strncasecmp(link, scheme, strlen(scheme)) == 0; }

const char* ClipboardText() {
  static char text[1024];
  char* copy = KDI_ClipboardGetText();
  // A text that does not fit is not cut: the program gets nothing rather than part of it.
  snprintf(text, sizeof text, "%s", copy && strlen(copy) < sizeof text - 1 ? copy : "");
  free(copy);
  return text;
}

// Links go to the system's default handler only when they are of the kind the call is for, so a
// program path or a local file can never be started this way.
void OpenLink(const char* name, const char* link, bool mail) {
  if (!link) return;
  // Each call accepts only its own kind: a "mailto:" link given to "OpenURL" is refused, as is a
  // web link given to "ComposeMail".
  bool allowed = mail ? HasScheme(link, "mailto:") : HasScheme(link, "http://") || HasScheme(link, "https://");
  if (!allowed) {
    KD_PrintEx(KD_LOG_WARNING, "%s refused '%s': only %s links are opened.\n", name, link,
               mail ? "mailto:" : "http:// and https://");
    return;
  }
  KDI_ShellOpen(link);
}

const char* Region() {
  static char region[64];
  // The call returns 0 on failure; the null answer then lets later rules try the name.
  if (!GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SISO3166CTRYNAME, region, sizeof region)) return nullptr;
  return region;
}

const char* FileDialog(const char* name, const char* filter) {
  if (!filter) return nullptr;
  KDI_ClearKeyRange(0, KD_INPUT_CODE_COUNT - 1);
  char chosen[MAX_PATH];
  // The call's own name picks the dialog: "OpenFileDialog" contains "Open", "SaveFileDialog" does
  // not. A cancelled or failed dialog answers null.
  if (!KDI_RunFileDialog(strstr(name, "Open") != nullptr, filter, chosen, sizeof chosen)) return nullptr;
  static char answer[512];
  KDI_ResourcePathFromChosen(chosen, KDI_GetRoot(KD_ROOT_PROGRAM), answer, sizeof answer);
  return answer;
}

const char* EditValue(const char* name, const char* initial) {
  // The dialog's shared text buffer carries the initial value in and the edited one out. The
  // escaping applied here is not undone on the way back.
  if (initial) KDI_EscapeForEditing(initial, KDI_DialogText(), kKdDialogTextSize);
  else snprintf(KDI_DialogText(), kKdDialogTextSize, "%s", "<insert text here>");
  snprintf(KDI_DialogTitle(), kKdDialogTitleSize, "%s", name);
  if (KDI_RunValueEditor() != IDOK) return nullptr;
  // Holds up to 510 characters and cuts the rest. Being a copy, the answer survives later changes
  // to the dialog buffer, until the next value edit.
  static char answer[511];
  snprintf(answer, sizeof answer, "%s", KDI_DialogText());
  return answer;
}

const char* EditComponent(const char* argument) {
  if (!argument) return nullptr;
  if (KDI_RunComponentDialog() != IDOK) return nullptr;
  // Hands out the shared dialog buffer itself, so the next value edit overwrites this answer.
  return KDI_DialogText();
}

}  // namespace

void KDI_EscapeForEditing(const char* text, char* out, size_t size) {
  if (!out || size == 0) return;
  size_t length = 0;
  for (const char* c = text ? text : ""; *c; ++c) {
    char escaped = 0;
    switch (*c) {
      case '\b': escaped = 'b'; break;
      case '\t': escaped = 't'; break;
      case '\n': escaped = 'n'; break;
      case '\r': escaped = 'r'; break;
      case '"': escaped = '"'; break;
      case '\\': escaped = '\\'; break;
      default: break;
    }
    size_t needed = escaped ? 2 : 1;
    // The extra 1 keeps room for the terminator. With size 4 and the text a, b, line feed, the
    // length is 2 when the line feed needs 2 more: 2 + 2 + 1 is over 4, so the result is "ab".
    if (length + needed + 1 > size) break;
    if (escaped) {
      out[length++] = '\\';
      out[length++] = escaped;
    } else {
      out[length++] = *c;
    }
  }
  out[length] = '\0';
}

void KDI_ResourcePathFromChosen(const char* chosen, const char* program_folder, char* out, size_t size) {
  if (!out || size == 0) return;
  char normalized[kKdMaxDiskPath + 1];
  KDI_NormalizePath(normalized, sizeof normalized, chosen ? chosen : "");
  // Trailing slashes are not counted below, so "C:/game/" compares with length 7, like "C:/game".
  size_t folder_length = program_folder ? strlen(program_folder) : 0;
  while (folder_length > 0 && program_folder[folder_length - 1] == '/') --folder_length;
  // Only a leading folder counts, and only when it ends at a separator: "C:/game2" is not inside "C:/game".
  bool inside = folder_length > 0 && strncasecmp(normalized, program_folder, folder_length) == 0 &&
                (normalized[folder_length] == '/' || normalized[folder_length] == '\0');
  if (inside) snprintf(out, size, "res:/%s", normalized + folder_length);
  else snprintf(out, size, "%s", normalized);
}

// Expects a non-null name. Calls that only act, such as setting the clipboard, return null, so the
// dispatcher still offers their names to the later rules.
const char* KDI_PlatformServiceCall(const char* name, const char* argument) {
  if (Is(name, "Clipboard_SetText")) {
    KDI_ClipboardSetText(argument);
    return nullptr;
  }
  if (Is(name, "Clipboard_GetText")) return ClipboardText();
  if (Is(name, "OpenURL") || Is(name, "IPHONE_OpenURL")) {
    OpenLink(name, argument, false);
    return nullptr;
  }
  if (Is(name, "ComposeMail")) {
    OpenLink(name, argument, true);
    return nullptr;
  }
  if (Is(name, "GetRegion")) return Region();
  if (Is(name, "SystemInfo")) return "DEPRECATED";
  if (Is(name, "RawInput")) {
    if (Is(argument, "Refresh")) KDI_RefreshRawMouseInput();
    return nullptr;
  }
  if (Is(name, "OpenFileDialog") || Is(name, "SaveFileDialog")) return FileDialog(name, argument);
  // Only the first nine characters are compared, so a longer name starting with "EditValue" also
  // opens the editor and appears whole as its title.
  if (strncmp(name, "EditValue", 9) == 0) return EditValue(name, argument);
  if (Is(name, "EditUIComp")) return EditComponent(argument);
  return nullptr;
}
