/*
 * The sound implementation interface: the object a sound plug-in returns from
 * KALDE_SoundImp_GetInterface.
 *
 * The host forwards several operations without knowing what their values mean (kd entries 57 and 59 to
 * 71). Their C types are fixed here so that host, program and plug-in agree on 64-bit targets too,
 * where integers and floats travel in different registers: a playing-sound handle is a
 * KdSoundChannel (32-bit, 0 means none) and every other forwarded value is a float, which carries
 * volumes and times as well as small whole numbers exactly.
 */
#ifndef KALDE_SOUND_H
#define KALDE_SOUND_H

#include "base.h"

/* Handle of a playing sound as returned by PlaySound; 0 means none (the host then skips the call). */
typedef int32_t KdSoundChannel;

/* The float that kd entry 68 passes as the first value of SoundImp operation 16. */
#define KD_SOUND_OP16_DEFAULT_VALUE (-0.1f)

#ifdef __cplusplus
/*
 * The sound implementation object: 29 operations in this order, no destructor entry. Operations named
 * OpN are the plug-in's own; the host only forwards to them (kd entries 57 to 71) or never calls them.
 * PlaySound carries the KD_ prefix because windows.h defines PlaySound as a macro.
 */
struct SoundImp {
  virtual bool IsSupported() = 0;                                   /*  0: not called */
  virtual const char* GetName() = 0;                                /*  1: not called */
  virtual bool Init(EngineCore* core, ProgramParameters* parameters) = 0; /*  2 */
  virtual void Shutdown() = 0;                                      /*  3 */
  virtual bool LoadSoundFile(Sound* sound, const char* path) = 0;   /*  4: sets memory_size, imp_data */
  virtual void ReleaseSoundData(Sound* sound) = 0;                  /*  5 */
  virtual int32_t Op6(float value) = 0;                             /*  6: kd 57 */
  virtual KdSoundChannel KD_PlaySound(Sound* sound, float value1, float value2, float value3) = 0; /*  7: kd 58 */
  virtual void Op8(KdSoundChannel channel) = 0;                     /*  8: kd 59 */
  virtual void Op9(KdSoundChannel channel, float value) = 0;        /*  9: kd 60 */
  virtual void Op10(KdSoundChannel channel, float value) = 0;       /* 10: kd 61 */
  virtual void Op11(KdSoundChannel channel, float value) = 0;       /* 11: kd 62 */
  virtual void Op12(KdSoundChannel channel, float value) = 0;       /* 12: kd 63 */
  virtual void Op13(KdSoundChannel channel, float value) = 0;       /* 13: kd 64 */
  virtual bool Op14(KdSoundChannel channel) = 0;                    /* 14: kd 65 */
  virtual int32_t Op15(KdSoundChannel channel) = 0;                 /* 15: kd 66 */
  virtual void Op16(KdSoundChannel channel, float value1, float value2) = 0; /* 16: kd 67, kd 68 */
  virtual void PlayMusic(Sound* music, float volume, float fade_in_seconds) = 0; /* 17 */
  virtual bool StopMusic(float fade_out_seconds) = 0;               /* 18 */
  virtual int32_t Op19(float value) = 0;                            /* 19: kd 71 */
  virtual Sound* GetPlayingMusic() = 0;                             /* 20 */
  virtual void SlideMusicVolume(float target_volume, float seconds) = 0; /* 21 */
  virtual void Op22(float value) = 0;                               /* 22: not called */
  virtual void BeginFrame() = 0;                                    /* 23 */
  virtual void EndFrame() = 0;                                      /* 24 */
  virtual int32_t Op25(float value1, float value2) = 0;             /* 25: not called */
  virtual void Op26(float value) = 0;                               /* 26: not called */
  virtual bool Op27(float value) = 0;                               /* 27: not called */
  virtual int32_t Op28(float value1, float value2, float value3, float value4, float value5) = 0; /* 28: not called */

 protected:
  ~SoundImp() {}
};
#endif

#define KD_SOUNDIMP_OPERATION_COUNT 29
#define KD_SOUNDIMP_EXPORT_NAME "KALDE_SoundImp_GetInterface"

typedef SoundImp* (*KdSoundImpGetInterfaceFn)(void);

#endif
