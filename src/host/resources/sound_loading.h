// Finding a sound's file by its name and loading it into the sound implementation.
#pragma once

#include "kalde/kalde.h"

// The installed sound implementation, or the null one while none is installed.
SoundImp* KDI_CurrentSoundImp();

// True when the name ends in an extension: a "." after the last "/" (a leading "." does not count).
bool KDI_SoundNameHasExtension(const char* name);

// Tries the name as it is when it has an extension, else with ".wav", ".ogg" and ".mp3"; the
// first that loads becomes the sound's file name. False when none loads.
bool KDI_ResolveAndLoadSound(Sound* sound);
