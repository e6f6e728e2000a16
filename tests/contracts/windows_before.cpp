// A plug-in or program that includes the full windows.h and the system headers a host or plug-in
// uses before the contract.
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

void kd_contract_windows_before(KdTable* kd, FileHandle* file, Sound* sound, ProgramEvent event,
                                const ProgramParameters* parameters) {
  kd_contract_touch_table(kd, file, sound, event, parameters);
  kd_contract_touch_plugins();
}
