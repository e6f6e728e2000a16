// The two modal developer dialogs behind the extension calls "EditValue..." (value editor) and
// "EditUIComp" (UI component properties). Both share one text buffer with their caller.
#pragma once

#include <stddef.h>

constexpr size_t kKdDialogTextSize = 512;
constexpr size_t kKdDialogTitleSize = 512;

// The shared text (512 bytes) and the value editor's title (initially "Edit value").
char* KDI_DialogText();
char* KDI_DialogTitle();

// Shows the value editor owned by the game window: the edit field starts with the shared text,
// OK (1) copies at most 511 characters back, Cancel (2) leaves it unchanged.
int KDI_RunValueEditor();
// Shows "UI Component Common Properties": the name field starts with the shared text; OK (1)
// prints Name, Parent and Inherit, each read into the shared text in turn; Cancel gives 2.
int KDI_RunComponentDialog();
