// The "Screenshot" extension call: the program names a PNG file under user:// or res://, the host
// turns it into a disk path inside that target (never outside it) and makes its folder, and the
// render implementation writes the next frame it presents there. Also the host's own
// "--screenshot=NAME" switch, which tools use to picture any game.
#include "data/extension_screenshot.h"

#include <stdlib.h>
#include <string.h>

#include "core/boot.h"
#include "core/engine.h"
#include "data/name_ends.h"
#include "fs/directories.h"
#include "fs/paths.h"
#include "kalde/log_level.h"
#include "log/print.h"

namespace {

constexpr char kSwitch[] = "--screenshot=";
constexpr char kFramesSwitch[] = "--screenshot-frame=";
// About two seconds at 60 frames per second: the game has loaded and moved by then.
constexpr int32_t kDefaultScreenshotFrame = 120;

// The text after "name=" up to the next blank (or inside quotes), into out; false when absent.
bool SwitchValue(const char* command_line, const char* name, char* out, size_t size) {
  const char* found = command_line ? strstr(command_line, name) : nullptr;
  if (!found || size == 0) return false;
  const char* value = found + strlen(name);
  char end = ' ';
  if (*value == '"') end = *value++;
  size_t length = 0;
  while (value[length] && value[length] != end && (end == '"' || value[length] != '\t')) ++length;
  if (length == 0 || length >= size) return false;
  memcpy(out, value, length);
  out[length] = '\0';
  return true;
}

struct ScreenshotSwitch {
  bool parsed = false;
  bool active = false;
  int32_t frame = kDefaultScreenshotFrame;
  int32_t frames_seen = 0;
  char name[kKdRingPathSize] = {};
};

ScreenshotSwitch g_switch;

}  // namespace

bool KDI_ScreenshotNameAllowed(const char* name) {
  if (!name || !(KDI_TargetPrefixIs(name, "user") || KDI_TargetPrefixIs(name, "res"))) return false;
  const char* rest = strstr(name, "://") + 3;
  // ".." anywhere, a drive or another target inside, or a rooted rest could leave the target.
  return *rest && *rest != '/' && *rest != '\\' && !strchr(rest, ':') && KDI_IsValidEngineName(name) &&
         KDI_EndsWithIgnoringCase(rest, ".png");
}

const char* KDI_ScreenshotCall(const char* argument) {
  if (!KDI_ScreenshotNameAllowed(argument)) {
    KD_PrintEx(KD_LOG_WARNING,
               "Screenshot: '%s' refused: give a .png name inside user:// or res:// (no '..', no drive).",
               argument ? argument : "");
    return nullptr;
  }
  RendImp* renderer = g_rendimp;
  if (!renderer || !g_core.renderer_started) {
    KD_PrintEx(KD_LOG_WARNING, "Screenshot: no renderer is running to take '%s'.", argument);
    return nullptr;
  }
  char* disk = KDI_ToDiskPath(argument);
  if (!disk) return nullptr;
  char* folder = KDI_PathDirectory(disk);
  if (folder && *folder) KDI_CreateDiskDirectories(folder);
  free(folder);
  const char* answer = renderer->ExtensionCall("Screenshot", disk);
  if (!answer) KD_PrintEx(KD_LOG_WARNING, "Screenshot: the renderer does not take screenshots ('%s').", argument);
  free(disk);
  return answer;
}

void KDI_ScreenshotSwitchFrame() {
  ScreenshotSwitch& shot = g_switch;
  if (!shot.parsed) {
    shot.parsed = true;
    shot.active = SwitchValue(g_command_line, kSwitch, shot.name, sizeof shot.name);
    char frames[16];
    if (SwitchValue(g_command_line, kFramesSwitch, frames, sizeof frames)) shot.frame = atoi(frames);
    if (shot.frame < 1) shot.frame = 1;
  }
  if (!shot.active || ++shot.frames_seen != shot.frame) return;
  shot.active = false;
  KD_Print("Screenshot of frame %d requested on the command line: %s", static_cast<int>(shot.frame), shot.name);
  KDI_ScreenshotCall(shot.name);
  // The run ends with this frame, the one the renderer saves.
  KD_Quit();
}
