// The system-information block: what the host knows about the machine it runs on. Filled once
// in PreInit, before the configuration chooses the build variant for this platform.
#pragma once

#include <stdint.h>

struct SystemInfo {
  int32_t platformId;     // KdPlatformId (data/platform_ids.h): 1, WINDOWS, on this host
  int32_t screenSizeId;   // KdScreenSizeId: 2, LARGE, on this host
  char deviceModel[32];   // "PC"
  char osName[32];        // "Windows"
  char osVersion[32];     // major.minor.build
  char implName[32];      // "KD_Win32"
  char uniqueId[256];     // from the first network adapter, else a time-based text
  char gpuDesc[128];      // empty
  char cpuDesc[128];      // empty
};

extern SystemInfo g_system_info;

// PreInit: zeroes the block and fills it.
void KDI_InitSystemInfo();
