// Builds a dialog template in memory (dialog units), so the developer dialogs need no compiled
// resource and work from the host library as from the executable.
#pragma once

#include <windows.h>

#include <vector>

class DialogTemplate {
 public:
  // The dialog itself: title, size and font "MS Shell Dlg" 8 points.
  DialogTemplate(const char* title, short width, short height);
  // Adds a control of a system class (0x80 button, 0x81 edit, 0x82 static).
  void AddControl(WORD system_class, WORD id, const char* text, DWORD style, short x, short y, short width,
                  short height);
  // Ready for DialogBoxIndirectParam; valid while the builder lives.
  LPCDLGTEMPLATEA Get();

  static constexpr WORD kButton = 0x0080;
  static constexpr WORD kEdit = 0x0081;
  static constexpr WORD kStatic = 0x0082;
  static constexpr WORD kNoId = 0xFFFF;

 private:
  void AddText(const char* text);
  void AlignToDword();

  std::vector<WORD> words_;
};
