// Platform ids and screen size classes as the configuration names them ("WINDOWS",
// "WINDOWS/LARGE"), and the audio formats each platform's data packages are made for.
#pragma once

#include <stdint.h>

enum KdPlatformId {
  KD_PLATFORM_UNRECOGNISED = 0,
  KD_PLATFORM_WINDOWS = 1,
  KD_PLATFORM_MAC = 2,
  KD_PLATFORM_IOS = 3,
  KD_PLATFORM_BADA = 4,
  KD_PLATFORM_ANDROID = 5,
  KD_PLATFORM_QT = 6,
  KD_PLATFORM_WEBOS = 7,
  KD_PLATFORM_QNX = 8,
  KD_PLATFORM_PSP = 9,
  KD_PLATFORM_PS_VITA = 10,
  KD_PLATFORM_LINUX = 11,
  KD_PLATFORM_WINDOWS_RT = 12,
  KD_PLATFORM_WINDOWS_PHONE = 13,
};

enum KdScreenSizeId {
  KD_SCREEN_SMALL = 0,
  KD_SCREEN_MEDIUM = 1,
  KD_SCREEN_LARGE = 2,
};

// "WINDOWS" ... "WINDOWS_PHONE"; "UNKNOWN" for any other number.
const char* KDI_PlatformName(int32_t platformId);
// 1 "MEDIUM", 2 "LARGE", any other "SMALL".
const char* KDI_ScreenSizeName(int32_t screenSizeId);
// The platform a variant id such as "WINDOWS_RT/LARGE" is for: the first platform name that
// is a prefix of it, longer names tried before their own prefixes; 0 when none is.
int32_t KDI_PlatformFromVariantId(const char* variantId);
// The platform's standard music and sound-effect formats ("OGG_44100", ...; "UNKNOWN").
const char* KDI_PlatformMusicFormat(int32_t platformId);
const char* KDI_PlatformSoundFxFormat(int32_t platformId);
