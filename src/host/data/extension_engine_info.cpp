// Engine information and developer tools reached through ExtensionCall.
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <time.h>

#include <string>

#include "core/config.h"
#include "core/engine.h"
#include "data/extension_calls.h"
#include "data/platform_ids.h"
#include "data/system_info.h"
#include "fs/paths.h"
#include "log/print.h"

namespace {

// A null text matches nothing, so callers can test an optional argument without checking it first.
bool Is(const char* text, const char* expected) { return text && strcmp(text, expected) == 0; }

const char* EyeMode() {
  if (g_core.eye == KD_EYE_FIRST) return "Left";
  if (g_core.eye == KD_EYE_SECOND) return "Right";
  return "Mono";
}

const char* ProgramInfo(const char* argument) {
  if (Is(argument, "ProgramId")) {
    static char id[sizeof(ProgramInterface::id) + 1];
    ProgramInterface* program = g_program;
    // The precision stops reading at the field's size, so an id that fills it without a terminator
    // is still copied correctly; the buffer has one byte more for the 0. The sizeof does not
    // evaluate the pointer, so a null program is fine there.
    snprintf(id, sizeof id, "%.*s", static_cast<int>(sizeof program->id), program ? program->id : "null");
    return id;
  }
  if (Is(argument, "Features")) {
    static std::string features;
    const char* application = g_core.features ? g_core.features : "";
    const char* variant = g_core.variant_features ? g_core.variant_features : "";
    features = application;
    // The comma appears only between two non-empty lists: "a,b" and "c" give "a,b,c", while either
    // one alone stays as it is.
    if (*application && *variant) features += ",";
    features += variant;
    return features.c_str();
  }
  return nullptr;
}

// The forced variant's platform part (up to the first "/") and its size part (after it).
const char* ForcedPlatformName(const char* variant) { return KDI_PlatformName(KDI_PlatformFromVariantId(variant)); }

// Without a slash the size is "LARGE"; with one, a text that is not exactly a known size gives
// "SMALL". So "x/MEDIUM" gives "MEDIUM" but "x/large" gives "SMALL".
const char* ForcedScreenSizeName(const char* variant) {
  const char* slash = strchr(variant, '/');
  if (!slash) return "LARGE";
  static const char* const kSizes[] = {"SMALL", "MEDIUM", "LARGE"};
  for (const char* size : kSizes)
    if (strcmp(slash + 1, size) == 0) return size;
  return "SMALL";
}

const char* PlatformInfo(const char* argument) {
  if (!argument) return nullptr;
  const SystemInfo& info = g_system_info;
  struct Field {
    const char* key;
    const char* value;
  };
  const Field kTexts[] = {{"DeviceModel", info.deviceModel}, {"OSMajor", info.osName},     {"OSMinor", info.osVersion},
                          {"KaldeImp", info.implName},       {"UniqueId", info.uniqueId},  {"GPUDesc", info.gpuDesc},
                          {"CPUDesc", info.cpuDesc}};
  for (const Field& field : kTexts)
    if (strcmp(argument, field.key) == 0) return field.value;
  static char number[16];
  if (strcmp(argument, "DesktopWidth") == 0 || strcmp(argument, "DesktopHeight") == 0) {
    // Index 7 is the letter after "Desktop", W or H. Both answers share one buffer, so a caller
    // that wants both must copy the first before asking for the second.
    int value = argument[7] == 'W' ? g_screen.desktop_width : g_screen.desktop_height;
    snprintf(number, sizeof number, "%d", value);
    return number;
  }
  // A forced variant replaces only the platform and screen size answers; the fields above still
  // describe the real system.
  const char* forced = g_core.forced_variant;
  if (strcmp(argument, "PlatformId") == 0)
    return forced ? ForcedPlatformName(forced) : KDI_PlatformName(info.platformId);
  if (strcmp(argument, "ScreenSizeId") == 0)
    return forced ? ForcedScreenSizeName(forced) : KDI_ScreenSizeName(info.screenSizeId);
  return nullptr;
}

// Both date calls write to the same buffer, so either one overwrites the other's answer.
const char* Today(bool with_time) {
  static char text[64];
  time_t now = time(nullptr);
  struct tm local {};
  // The Windows form takes the result first and the time second.
  localtime_s(&local, &now);
  KDI_FormatDate(local, with_time, text, sizeof text);
  return text;
}

}  // namespace

// tm_year counts from 1900 and tm_mon from 0, so 124, 2 and 5 print as 2024-03-05.
void KDI_FormatDate(const struct tm& local, bool with_time, char* text, size_t size) {
  if (with_time)
    snprintf(text, size, "%d-%.2d-%.2d:%.2d-%.2d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
             local.tm_min);
  else
    snprintf(text, size, "%d-%.2d-%.2d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

// Needs a non-null name, which KD_ExtensionCall ensures. A null result sends the call on to the
// later rules, even when a branch such as "Hacks" has already done its work.
const char* KDI_EngineInfoCall(const char* name, const char* argument) {
  if (Is(name, "Renderer")) return Is(argument, "EyeMode") ? EyeMode() : nullptr;
  if (Is(name, "ProgramInfo")) return ProgramInfo(argument);
  if (Is(name, "GetProductValue")) return argument ? KDI_GetProductValue(argument) : nullptr;
  if (Is(name, "PlatformInfo")) return PlatformInfo(argument);
  if (Is(name, "GetDate")) return Today(false);
  if (Is(name, "GetTimeStamp")) return Today(true);
  if (Is(name, "Hacks")) {
    if (Is(argument, "AllowAllResolutions")) g_core.allow_all_resolutions = 1;
    return nullptr;
  }
  if (Is(name, "UI")) {
    if (Is(argument, "BeginKeyboardInput") || Is(argument, "EndKeyboardInput"))
      KD_PrintPopup(KD_LOG_WARNING, "Unimplemented.\n");
    return nullptr;
  }
  if (Is(name, "RefreshMemUsageEstimates") || Is(name, "ListResourceUsage")) return KDI_ConsoleExtensionCall(name, argument);
  // These three names ignore letter case, unlike those above, and give no answer after switching.
  if (strcasecmp(name, "SwitchProgramBasePath") == 0) KDI_SwitchProgramBasePath(argument);
  else if (strcasecmp(name, "SwitchUserDataPath") == 0) KDI_SwitchUserDataPath(argument);
  else if (strcasecmp(name, "SwitchSharedUserDataPath") == 0) KDI_SwitchSharedUserDataPath(argument);
  return nullptr;
}
