// The sound implementation used when sound is off or no sound plug-in could be started.
#pragma once

#include "kalde/sound.h"

// The one null implementation: every operation does nothing and reports nothing playing.
SoundImp* KDI_NullSoundImp();
