/*
 * Converts between platform ids and their configuration names, and picks the audio format names
 * for a platform. One name table serves both directions: an id indexes it directly, while a
 * variant id is compared with its entries in a separate matching order. The functions keep no
 * state and return string literals, so callers must not free or modify the results.
 */
#include "data/platform_ids.h"

#include <cstring>

namespace {

// Indexed by KdPlatformId, so the entries must stay in enum order; entry 0 doubles as the answer
// for ids out of range.
const char* const kPlatformNames[] = {"UNKNOWN", "WINDOWS", "MAC",     "IOS",   "BADA",       "ANDROID",
                                      "QT",      "WEBOS",   "QNX",     "PSP",   "PS_VITA",    "LINUX",
                                      "WINDOWS_RT", "WINDOWS_PHONE"};

// The order in which variant ids are matched: WINDOWS_RT and WINDOWS_PHONE before WINDOWS.
const int32_t kPrefixOrder[] = {KD_PLATFORM_WINDOWS_RT, KD_PLATFORM_WINDOWS_PHONE, KD_PLATFORM_WINDOWS,
                                KD_PLATFORM_MAC,        KD_PLATFORM_IOS,           KD_PLATFORM_BADA,
                                KD_PLATFORM_ANDROID,    KD_PLATFORM_QT,            KD_PLATFORM_WEBOS,
                                KD_PLATFORM_QNX,        KD_PLATFORM_PSP,           KD_PLATFORM_PS_VITA,
                                KD_PLATFORM_LINUX};

}  // namespace

const char* KDI_PlatformName(int32_t platformId) {
  // Keeps the index within 1 to 13; 0, negative ids and 14 upwards all give "UNKNOWN".
  if (platformId < KD_PLATFORM_WINDOWS || platformId > KD_PLATFORM_WINDOWS_PHONE) return kPlatformNames[0];
  return kPlatformNames[platformId];
}

const char* KDI_ScreenSizeName(int32_t screenSizeId) {
  if (screenSizeId == KD_SCREEN_MEDIUM) return "MEDIUM";
  if (screenSizeId == KD_SCREEN_LARGE) return "LARGE";
  return "SMALL";
}

int32_t KDI_PlatformFromVariantId(const char* variantId) {
  if (!variantId) return KD_PLATFORM_UNRECOGNISED;
  for (int32_t platform : kPrefixOrder) {
    const char* name = kPlatformNames[platform];
    // Compares only the name's length, with case, so "WINDOWS/LARGE" fails against "WINDOWS_RT"
    // and "WINDOWS_PHONE", then matches "WINDOWS" and gives 1. Text after the name is not checked.
    if (strncmp(variantId, name, strlen(name)) == 0) return platform;
  }
  return KD_PLATFORM_UNRECOGNISED;
}

const char* KDI_PlatformMusicFormat(int32_t platformId) {
  switch (platformId) {
    case KD_PLATFORM_WINDOWS: case KD_PLATFORM_MAC: case KD_PLATFORM_LINUX:
      return "OGG_44100";
    case KD_PLATFORM_IOS: case KD_PLATFORM_ANDROID: case KD_PLATFORM_QT: case KD_PLATFORM_PS_VITA:
      return "MP3_44100";
    case KD_PLATFORM_BADA: case KD_PLATFORM_WEBOS: case KD_PLATFORM_QNX: case KD_PLATFORM_PSP:
    case KD_PLATFORM_WINDOWS_RT: case KD_PLATFORM_WINDOWS_PHONE:
      return "MP3_22050_STEREO";
    default:
      return "UNKNOWN";
  }
}

const char* KDI_PlatformSoundFxFormat(int32_t platformId) {
  switch (platformId) {
    case KD_PLATFORM_WINDOWS: case KD_PLATFORM_MAC: case KD_PLATFORM_LINUX:
      return "OGG_44100";
    // iOS stands apart here: its format name has no "_MONO" suffix.
    case KD_PLATFORM_IOS:
      return "WAV_22050";
    case KD_PLATFORM_ANDROID: case KD_PLATFORM_QT: case KD_PLATFORM_PS_VITA: case KD_PLATFORM_BADA:
    case KD_PLATFORM_WEBOS: case KD_PLATFORM_QNX: case KD_PLATFORM_PSP: case KD_PLATFORM_WINDOWS_RT:
    case KD_PLATFORM_WINDOWS_PHONE:
      return "WAV_22050_MONO";
    default:
      return "UNKNOWN";
  }
}
