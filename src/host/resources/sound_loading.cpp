// Sound names become files here: the sound implementation is asked to load each candidate path.
#include "resources/sound_loading.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/engine.h"
#include "resources/null_sound.h"

namespace {

// Tried in this order for a name without extension.
const char* const kSoundExtensions[] = {".wav", ".ogg", ".mp3"};
// Longest name part of a tried path.
constexpr int kMaxNameLength = 511;

}  // namespace

SoundImp* KDI_CurrentSoundImp() {
  SoundImp* imp = g_core.soundimp;
  return imp ? imp : KDI_NullSoundImp();
}

bool KDI_SoundNameHasExtension(const char* name) {
  if (!name) return false;
  for (size_t i = strlen(name); i > 1; --i) {
    char c = name[i - 1];
    if (c == '/') return false;
    if (c == '.') return true;
  }
  return false;
}

bool KDI_ResolveAndLoadSound(Sound* sound) {
  if (!sound || !sound->name) return false;
  SoundImp* imp = KDI_CurrentSoundImp();
  if (KDI_SoundNameHasExtension(sound->name)) return imp->LoadSoundFile(sound, sound->name);
  for (const char* extension : kSoundExtensions) {
    char path[kMaxNameLength + 8];
    snprintf(path, sizeof path, "%.*s%s", kMaxNameLength, sound->name, extension);
    if (!imp->LoadSoundFile(sound, path)) continue;
    char* previous = sound->file_name;
    sound->file_name = strdup(path);
    free(previous);
    return true;
  }
  return false;
}
