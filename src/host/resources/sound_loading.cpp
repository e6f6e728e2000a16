// Sound names become files here: the sound implementation is asked to load each candidate path.
#include "resources/sound_loading.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/engine.h"
#include "fs/files.h"
#include "resources/null_sound.h"

namespace {

// Tried in this order for a name without extension.
const char* const kSoundExtensions[] = {".wav", ".ogg", ".mp3"};
// Longest name part of a tried path.
constexpr int kMaxNameLength = 511;

// Without a sound plug-in nothing would open the files, and every name would seem to load: the
// host looks for the file itself, so a missing sound is reported the same with sound on or off.
bool LoadCandidate(SoundImp* imp, Sound* sound, const char* path) {
  if (imp == KDI_NullSoundImp()) {
    FileHandle* file = KD_OpenFile(path, "rb");
    if (!file) return false;
    KD_CloseFile(file);
  }
  return imp->LoadSoundFile(sound, path);
}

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
  const char* found = nullptr;
  char path[kMaxNameLength + 8];
  if (KDI_SoundNameHasExtension(sound->name)) {
    if (LoadCandidate(imp, sound, sound->name)) found = sound->name;
  } else {
    for (const char* extension : kSoundExtensions) {
      snprintf(path, sizeof path, "%.*s%s", kMaxNameLength, sound->name, extension);
      if (!LoadCandidate(imp, sound, path)) continue;
      found = path;
      break;
    }
  }
  // file_name tells the program whether the last load found a file (KdSoundFound).
  char* previous = sound->file_name;
  sound->file_name = found ? strdup(found) : nullptr;
  free(previous);
  return found != nullptr;
}
