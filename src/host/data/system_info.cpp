#include "data/system_info.h"

#include <windows.h>
#include <nb30.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "data/platform_ids.h"

SystemInfo g_system_info;

namespace {

// The real version: GetVersionEx reports an older one to programs without a compatibility
// manifest, so ask ntdll first.
void FillOsVersion(char* text, size_t size) {
  typedef LONG(WINAPI * RtlGetVersionFn)(OSVERSIONINFOW*);
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  auto getVersion = ntdll ? reinterpret_cast<RtlGetVersionFn>(
                                reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))
                          : nullptr;
  if (!getVersion || getVersion(&version) != 0) {
    OSVERSIONINFOA legacy{};
    legacy.dwOSVersionInfoSize = sizeof legacy;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    GetVersionExA(&legacy);
#pragma GCC diagnostic pop
    version.dwMajorVersion = legacy.dwMajorVersion;
    version.dwMinorVersion = legacy.dwMinorVersion;
    version.dwBuildNumber = legacy.dwBuildNumber;
  }
  snprintf(text, size, "%d.%d.%d", static_cast<int>(version.dwMajorVersion), static_cast<int>(version.dwMinorVersion),
           static_cast<int>(version.dwBuildNumber));
}

// The id text of the first network adapter that reports its status. The text keeps the layout
// earlier versions stored (adapter number, then the first five address bytes), so ids that
// programs saved stay the same.
bool FillAdapterId(char* text, size_t size) {
  LANA_ENUM adapters{};
  NCB ncb{};
  ncb.ncb_command = NCBENUM;
  ncb.ncb_buffer = reinterpret_cast<UCHAR*>(&adapters);
  ncb.ncb_length = sizeof adapters;
  if (Netbios(&ncb) != NRC_GOODRET) return false;
  for (int i = 0; i < adapters.length && i < MAX_LANA; ++i) {
    UCHAR lana = adapters.lana[i];
    memset(&ncb, 0, sizeof ncb);
    ncb.ncb_command = NCBRESET;
    ncb.ncb_lana_num = lana;
    Netbios(&ncb);

    struct {
      ADAPTER_STATUS status;
      NAME_BUFFER names[30];
    } answer{};
    memset(&ncb, 0, sizeof ncb);
    ncb.ncb_command = NCBASTAT;
    ncb.ncb_lana_num = lana;
    memcpy(ncb.ncb_callname, "*               ", NCBNAMSZ);
    ncb.ncb_buffer = reinterpret_cast<UCHAR*>(&answer);
    ncb.ncb_length = sizeof answer;
    if (Netbios(&ncb) != NRC_GOODRET) continue;
    const UCHAR* address = answer.status.adapter_address;
    snprintf(text, size, "%02x%02x%02x%02x%02x%02x\n", lana, address[0], address[1], address[2], address[3],
             address[4]);
    return true;
  }
  return false;
}

}  // namespace

void KDI_InitSystemInfo() {
  SystemInfo* info = &g_system_info;
  memset(info, 0, sizeof *info);
  info->platformId = KD_PLATFORM_WINDOWS;
  info->screenSizeId = KD_SCREEN_LARGE;
  snprintf(info->deviceModel, sizeof info->deviceModel, "PC");
  snprintf(info->osName, sizeof info->osName, "Windows");
  FillOsVersion(info->osVersion, sizeof info->osVersion);
  snprintf(info->implName, sizeof info->implName, "KD_Win32");
  if (!FillAdapterId(info->uniqueId, sizeof info->uniqueId) || strlen(info->uniqueId) < 3) {
    // A number that differs from run to run, without reseeding the runtime's generator.
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    unsigned random = static_cast<unsigned>(counter.QuadPart * 2654435761u) ^ GetCurrentProcessId();
    snprintf(info->uniqueId, sizeof info->uniqueId, "TIME%xx%x", static_cast<unsigned>(time(nullptr)), random);
  }
}
