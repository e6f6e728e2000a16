// The plug-in's one export. snd_std.dll and snd_dev.dll are built from the same sources; the
// developer build defines KALDE_SND_DEV.
#include <new>

#include "snd_std/soundimp_std.h"

#ifndef KALDE_SND_DEV
#define KALDE_SND_DEV 0
#endif

extern "C" __declspec(dllexport) SoundImp* KALDE_SoundImp_GetInterface(void) {
  // Created on the first call and never deleted: the host keeps the pointer until it unloads us.
  static SoundImp* instance = new (std::nothrow) snd_std::SoundImpStd(KALDE_SND_DEV != 0, snd_std::CreateWindowsOutput);
  return instance;
}
