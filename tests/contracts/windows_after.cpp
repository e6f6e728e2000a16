// A plug-in or program that includes the contract first and the full windows.h and system headers afterwards.
#include "kalde/kalde.h"

#undef WIN32_LEAN_AND_MEAN
#include <winsock2.h>
#include <windows.h>
#include <mmsystem.h>
#include <shlobj.h>
#include <commdlg.h>
#include <d3d8.h>
#include <dsound.h>
#include <dinput.h>

#include "contract_usage.h"

void kd_contract_windows_after(KdTable* kd, FileHandle* file, Sound* sound, ProgramEvent event,
                               const ProgramParameters* parameters) {
  kd_contract_touch_table(kd, file, sound, event, parameters);
  kd_contract_touch_plugins();
}
