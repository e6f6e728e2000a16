// The sound implementation used when sound is off or no sound plug-in could be started.
#pragma once

#include "kalde/sound.h"

// Every operation does nothing: sound files "load" (so names resolve as they would with sound on),
// nothing plays and no music is reported. Tests derive from it to note the calls they care about.
class NullSoundImp : public SoundImp {
 public:
  bool IsSupported() override { return true; }
  const char* GetName() override { return "SoundImp Null"; }
  bool Init(EngineCore*, ProgramParameters*) override { return true; }
  void Shutdown() override {}
  bool LoadSoundFile(Sound*, const char*) override { return true; }
  void ReleaseSoundData(Sound*) override {}
  int32_t Op6(float) override { return 0; }
  KdSoundChannel KD_PlaySound(Sound*, float, float, float) override { return 0; }
  void Op8(KdSoundChannel) override {}
  void Op9(KdSoundChannel, float) override {}
  void Op10(KdSoundChannel, float) override {}
  void Op11(KdSoundChannel, float) override {}
  void Op12(KdSoundChannel, float) override {}
  void Op13(KdSoundChannel, float) override {}
  bool Op14(KdSoundChannel) override { return false; }
  int32_t Op15(KdSoundChannel) override { return 0; }
  void Op16(KdSoundChannel, float, float) override {}
  void PlayMusic(Sound*, float, float) override {}
  bool StopMusic(float) override { return false; }
  int32_t Op19(float) override { return 0; }
  Sound* GetPlayingMusic() override { return nullptr; }
  void SlideMusicVolume(float, float) override {}
  void Op22(float) override {}
  void BeginFrame() override {}
  void EndFrame() override {}
  int32_t Op25(float, float) override { return 0; }
  void Op26(float) override {}
  bool Op27(float) override { return true; }
  int32_t Op28(float, float, float, float, float) override { return 0; }
};

// The one null implementation the host uses, made on first use.
SoundImp* KDI_NullSoundImp();
