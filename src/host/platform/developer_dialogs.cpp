/*
 * Runs two modal dialogs built in memory, one editing a single value and one describing a UI
 * component. The shared text is both input and output: the caller fills it, the init function of
 * the chosen behaviour puts it into an edit field, and OK reads fields back into it. Both dialogs
 * use one dialog procedure, which finds its behaviour through the pointer given at creation.
 * Before a window is built, the test hook may answer instead, and the result then reaches the
 * shared text without a dialog.
 */
#include "platform/developer_dialogs.h"

#include <windows.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "core/engine.h"
#include "log/print.h"
#include "platform/dialog_template.h"
#include "platform/popup_test_hook.h"

namespace {

enum {
  kValueEdit = 1001,
  kValueLabel = 1004,
  kParentEdit = 1002,
  kInheritEdit = 1003,
  kLocalizableCheck = 1005,
  kNameEdit = 1006,
  kActiveCheck = 1007,
  kVisibleCheck = 1008
};

const char kComponentTitle[] = "UI Component Common Properties";

char g_dialog_text[kKdDialogTextSize];
char g_dialog_title[kKdDialogTitleSize] = "Edit value";

HINSTANCE Instance() {
  return g_instance ? static_cast<HINSTANCE>(g_instance) : GetModuleHandleA(nullptr);
}

// GetDlgItemTextA gives 0 for an empty field as well as for a failure. Clearing the text in that
// case keeps the value of the field read before from being taken for this one's.
void ReadField(HWND dialog, int id) {
  if (!GetDlgItemTextA(dialog, id, g_dialog_text, static_cast<int>(sizeof g_dialog_text))) g_dialog_text[0] = '\0';
}

// OK in the component dialog: each field is read into the shared text in turn and printed, so the
// text ends holding the Inherit value. read(id) fills the shared text from field id.
template <typename ReadFn>
void AcceptComponent(ReadFn read) {
  read(kNameEdit);
  KD_Print("Name: '%s'\n", g_dialog_text);
  read(kParentEdit);
  KD_Print("Parent: '%s'\n", g_dialog_text);
  read(kInheritEdit);
  KD_Print("Inherit: '%s'\n", g_dialog_text);
}

// The template is built with an empty title, so the caption is set here from the title buffer the
// caller can change.
void InitValueEditor(HWND dialog) {
  SetDlgItemTextA(dialog, kValueEdit, g_dialog_text);
  SetWindowTextA(dialog, g_dialog_title);
  SetFocus(GetDlgItem(dialog, kValueEdit));
}

void AcceptValueEditor(HWND dialog) { ReadField(dialog, kValueEdit); }

void InitComponentDialog(HWND dialog) {
  SetDlgItemTextA(dialog, kNameEdit, g_dialog_text);
  SetFocus(GetDlgItem(dialog, kNameEdit));
}

void AcceptComponentDialog(HWND dialog) {
  AcceptComponent([dialog](int id) { ReadField(dialog, id); });
}

// What one dialog does when it opens and when OK is pressed; Cancel only closes it.
struct DialogBehaviour {
  void (*init)(HWND dialog);
  void (*accept)(HWND dialog);
};

// Serves both dialogs. The creation parameter comes only with WM_INITDIALOG, so it is kept in the
// dialog's DWLP_USER slot for the WM_COMMAND messages that follow.
INT_PTR CALLBACK DeveloperDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrA(dialog, DWLP_USER, lparam);
    reinterpret_cast<const DialogBehaviour*>(lparam)->init(dialog);
    return FALSE;  // init set the focus where it wants it
  }
  if (message != WM_COMMAND) return FALSE;
  // The slot is null until WM_INITDIALOG has filled it, hence the test before accept is called.
  auto* behaviour = reinterpret_cast<const DialogBehaviour*>(GetWindowLongPtrA(dialog, DWLP_USER));
  if (LOWORD(wparam) == IDOK && behaviour) {
    behaviour->accept(dialog);
    EndDialog(dialog, IDOK);
    return TRUE;
  }
  // Escape and the close button of the title bar arrive as IDCANCEL too, and no field is read for
  // them.
  if (LOWORD(wparam) == IDCANCEL) {
    EndDialog(dialog, IDCANCEL);
    return TRUE;
  }
  return FALSE;
}

// Shows the dialog modally, owned by the game window.
int Show(DialogTemplate& dialog, const DialogBehaviour& behaviour) {
  // The call blocks until the dialog ends, so the template and the behaviour, both passed by
  // address, must live that long. It returns the value given to EndDialog, or 0 or -1 when no
  // dialog could be shown.
  return static_cast<int>(DialogBoxIndirectParamA(Instance(), dialog.Get(), static_cast<HWND>(g_core.window),
                                                  DeveloperDialogProc, reinterpret_cast<LPARAM>(&behaviour)));
}

// Automated runs answer dialogs like popups; OK takes KALDE_TEST_DIALOG_TEXT as the typed text.
bool AnsweredByTest(const char* caption, int* answer) {
  // The hook works on a copy that starts with the current text. The shared text is replaced only
  // for OK, so a test that cancels leaves it as it was, just as the real dialog does.
  char typed[kKdDialogTextSize];
  snprintf(typed, sizeof typed, "%s", g_dialog_text);
  if (!KDI_TestDialogAnswer(caption, typed, sizeof typed, answer)) return false;
  if (*answer == IDOK) snprintf(g_dialog_text, sizeof g_dialog_text, "%s", typed);
  return true;
}

}  // namespace

char* KDI_DialogText() { return g_dialog_text; }

char* KDI_DialogTitle() { return g_dialog_title; }

int KDI_RunValueEditor() {
  int answer = 0;
  // The title buffer is the caption the hook sees, so a changed title also changes what a test
  // must match. Any answer other than OK counts as Cancel.
  if (AnsweredByTest(g_dialog_title, &answer)) return answer == IDOK ? IDOK : IDCANCEL;
  DialogTemplate dialog("", 317, 141);
  dialog.AddControl(DialogTemplate::kStatic, kValueLabel, "Enter new value:", SS_LEFT, 7, 5, 103, 8);
  // ES_WANTRETURN lets Enter start a new line in the edit field instead of pressing a button.
  dialog.AddControl(DialogTemplate::kEdit, kValueEdit, "",
                    ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 7, 15, 303, 98);
  dialog.AddControl(DialogTemplate::kButton, IDOK, "OK", BS_PUSHBUTTON | WS_TABSTOP, 7, 120, 50, 14);
  dialog.AddControl(DialogTemplate::kButton, IDCANCEL, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 260, 120, 50, 14);
  static const DialogBehaviour kValueEditor = {InitValueEditor, AcceptValueEditor};
  return Show(dialog, kValueEditor);
}

int KDI_RunComponentDialog() {
  int answer = 0;
  if (AnsweredByTest(kComponentTitle, &answer)) {
    if (answer != IDOK) return IDCANCEL;
    // As if OK was pressed with the name typed and the other fields left empty.
    std::string name = g_dialog_text;
    // With "Button1" typed this prints Name 'Button1', then empty Parent and Inherit, and leaves
    // the shared text empty, as the Inherit field is read last.
    AcceptComponent([&name](int id) { snprintf(g_dialog_text, sizeof g_dialog_text, "%s", id == kNameEdit ? name.c_str() : ""); });
    return IDOK;
  }
  using T = DialogTemplate;
  T dialog(kComponentTitle, 308, 151);
  // The edit fields here hold one line, so OK can be the default button and Enter accepts the
  // dialog.
  dialog.AddControl(T::kButton, IDOK, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 169, 130, 50, 14);
  dialog.AddControl(T::kButton, IDCANCEL, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 251, 130, 50, 14);
  dialog.AddControl(T::kButton, T::kNoId, "Strings", BS_GROUPBOX, 7, 7, 294, 75);
  dialog.AddControl(T::kStatic, T::kNoId, "Name:", SS_LEFT, 26, 21, 22, 8);
  dialog.AddControl(T::kEdit, kNameEdit, "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 53, 18, 94, 14);
  dialog.AddControl(T::kStatic, T::kNoId, "Component name (ref. only)", SS_LEFT, 152, 21, 92, 8);
  dialog.AddControl(T::kStatic, T::kNoId, "Parent:", SS_LEFT, 23, 38, 25, 8);
  dialog.AddControl(T::kEdit, kParentEdit, "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 53, 35, 94, 14);
  dialog.AddControl(T::kStatic, T::kNoId,
                    "Parent comp name (or empty). Comp transformation and alpha use parent's values.", SS_LEFT, 152,
                    34, 127, 16);
  dialog.AddControl(T::kStatic, T::kNoId, "Inherit:", SS_LEFT, 23, 56, 25, 8);
  dialog.AddControl(T::kEdit, kInheritEdit, "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 54, 53, 94, 14);
  dialog.AddControl(T::kStatic, T::kNoId, "All properties are inherited from this component (if not empty)", SS_LEFT,
                    152, 56, 125, 17);
  dialog.AddControl(T::kButton, kLocalizableCheck, "Localizable", BS_AUTOCHECKBOX | WS_TABSTOP, 19, 92, 50, 10);
  dialog.AddControl(T::kStatic, T::kNoId,
                    "If checked, all visible texts are added to localization string conversion.", SS_LEFT, 76, 86,
                    203, 22);
  dialog.AddControl(T::kButton, kActiveCheck, "Active", BS_AUTOCHECKBOX | WS_TABSTOP, 19, 106, 36, 10);
  dialog.AddControl(T::kStatic, T::kNoId, "Eg. is the button pressable", SS_LEFT, 76, 109, 125, 11);
  dialog.AddControl(T::kButton, kVisibleCheck, "Visible", BS_AUTOCHECKBOX | WS_TABSTOP, 19, 120, 35, 10);
  static const DialogBehaviour kComponentDialog = {InitComponentDialog, AcceptComponentDialog};
  return Show(dialog, kComponentDialog);
}
