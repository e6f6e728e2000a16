// Finding a sound's file by its name and loading it into the sound implementation.
#pragma once

#include "kalde/kalde.h"

// Tries the name as it is when it has an extension, else with ".wav", ".ogg" and ".mp3"; the
// first that loads becomes the sound's file name. False when none loads.
bool KDI_ResolveAndLoadSound(Sound* sound);
