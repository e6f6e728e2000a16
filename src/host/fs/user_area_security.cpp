#include "fs/user_area_security.h"

#include <windows.h>
#include <sddl.h>

namespace {

// user:// lies in the all-users data folder, so every local account must be able to use what the
// game creates there: ordinary users get modify rights (read, write, execute, delete), inherited
// by files and subfolders, but not the right to change permissions or owner; the system and the
// administrators keep full control. Nobody gets full control through Everyone.
const char kUserAreaSecurity[] = "D:(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1301bf;;;BU)";

}  // namespace

void* KDI_CreateUserAreaSecurityDescriptor() {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(kUserAreaSecurity, SDDL_REVISION_1, &descriptor, nullptr))
    return nullptr;
  return descriptor;
}
