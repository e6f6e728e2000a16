// Stand-in until the sound registry lands: no sound file is ever found.
#include "resources/sound_loading.h"

bool KDI_ResolveAndLoadSound(Sound*) { return false; }
