// Stand-in until the sound registry lands: a sound implementation that does nothing.
#include "kalde/kalde.h"
#include "resources/null_sound.h"

namespace {
NullSoundImp g_null_sound;
}  // namespace

SoundImp* KDI_NullSoundImp() { return &g_null_sound; }
