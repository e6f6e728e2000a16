/*
 * Lays out a classic dialog template as a run of 16-bit words: a header with title and font, then
 * one item per control. Items are appended in call order, which is also their tab order, and each
 * one raises the count in the header.
 */
#include "platform/dialog_template.h"

namespace {

// Index of the item count in the header: style (2 words), extended style (2 words).
constexpr size_t kCountIndex = 4;

}  // namespace

DialogTemplate::DialogTemplate(const char* title, short width, short height) {
  DWORD style = DS_SETFONT | DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU;
  words_ = {LOWORD(style), HIWORD(style), 0, 0, 0, 0, 0, static_cast<WORD>(width), static_cast<WORD>(height),
            0 /* no menu */, 0 /* default class */};
  AddText(title);
  words_.push_back(8);
  AddText("MS Shell Dlg");
}

void DialogTemplate::AddControl(WORD system_class, WORD id, const char* text, DWORD style, short x, short y,
                                short width, short height) {
  // An item must start on a DWORD boundary. An empty title makes a header of 26 words, which needs
  // no padding; a first control with a 16-character text ends at word 55, so the next one is
  // preceded by a zero word.
  AlignToDword();
  style |= WS_CHILD | WS_VISIBLE;
  // 0xFFFF announces that the class follows as a number and not as a name.
  const WORD item[] = {LOWORD(style), HIWORD(style), 0, 0, static_cast<WORD>(x), static_cast<WORD>(y),
                       static_cast<WORD>(width), static_cast<WORD>(height), id, 0xFFFF, system_class};
  words_.insert(words_.end(), item, item + sizeof item / sizeof item[0]);
  AddText(text);
  words_.push_back(0);  // no creation data
  ++words_[kCountIndex];
}

LPCDLGTEMPLATEA DialogTemplate::Get() { return reinterpret_cast<LPCDLGTEMPLATEA>(words_.data()); }

void DialogTemplate::AddText(const char* text) {
  for (const char* c = text ? text : ""; *c; ++c) words_.push_back(static_cast<unsigned char>(*c));
  words_.push_back(0);
}

void DialogTemplate::AlignToDword() {
  if (words_.size() % 2) words_.push_back(0);
}
