// A plug-in or program that includes the full windows.h (with its multimedia header) before the contract.
#undef WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <mmsystem.h>

#include "contract_usage.h"

void kd_contract_windows_before(KdTable* kd, FileHandle* file, Sound* sound, ProgramEvent event,
                                const ProgramParameters* parameters) {
  kd_contract_touch_table(kd, file, sound, event, parameters);
  kd_contract_touch_plugins();
}
