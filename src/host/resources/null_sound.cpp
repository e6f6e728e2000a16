// The null sound implementation the host installs whenever no sound plug-in is running.
#include "resources/null_sound.h"

SoundImp* KDI_NullSoundImp() {
  static NullSoundImp null_sound;
  return &null_sound;
}
