// The named cursors and SetCursor (kd entry 19).
#include <windows.h>

#include <cstring>

#include "core/engine.h"
#include "platform/window.h"

namespace {

struct NamedCursor {
  const char* name;
  LPCSTR system_cursor;  // null: one of the host's own
};

const NamedCursor kNamedCursors[] = {
    {"ARROW", IDC_ARROW},       {"FINGER_POINT", nullptr}, {"SAMPLE_PIPET", nullptr},
    {"IBEAM", IDC_IBEAM},       {"WAIT", IDC_WAIT},        {"CROSS", IDC_CROSS},
    {"UPARROW", IDC_UPARROW},   {"SIZENWSE", IDC_SIZENWSE}, {"SIZENESW", IDC_SIZENESW},
    {"SIZEWE", IDC_SIZEWE},     {"SIZENS", IDC_SIZENS},    {"SIZEALL", IDC_SIZEALL},
    {"NO", IDC_NO},             {"HELP", IDC_HELP},
};

const KdCursorEntry* FindEntry(const char* name) {
  for (const KdCursorEntry& entry : g_core.cursors)
    if (entry.name && strcmp(entry.name, name) == 0) return &entry;
  return nullptr;
}

}  // namespace

void KDI_LoadCursors() {
  if (g_core.cursors[0].cursor) return;  // once per run: the host's own cursors are made here
  int index = 0;
  for (const NamedCursor& named : kNamedCursors) {
    KdCursorEntry& entry = g_core.cursors[index++];
    entry.name = named.name;
    if (named.system_cursor) {
      entry.cursor = LoadCursorA(nullptr, named.system_cursor);
    } else if (strcmp(named.name, "FINGER_POINT") == 0) {
      entry.cursor = KDI_CreateFingerPointCursor();
    } else {
      entry.cursor = KDI_CreateSamplePipetCursor();
    }
  }
}

void KD_SetCursor(const char* name) {
  if (g_core.hide_cursor || !name || strcmp(name, "NULL") == 0) {
    SetCursor(nullptr);
    return;
  }
  const KdCursorEntry* entry = FindEntry(name);
  // Unknown names show the arrow, also before the table is filled.
  if (!entry) entry = FindEntry("ARROW");
  SetCursor(entry ? static_cast<HCURSOR>(entry->cursor) : LoadCursorA(nullptr, IDC_ARROW));
}
