// The sound registry: 256 named sounds in EngineCore, shared by reference count. The table and the
// counts are guarded by GET_SOUND; loading runs after it is released, and popups are shown only
// once it is released, so a developer popup never holds other threads' sounds up.
//
// A record's data is loaded and released under the record's own lock (taken after GET_SOUND, never
// before it). A release that takes the count to 0 and a get that brings it back on another thread
// each settle the data under that lock by the count they find there, so whichever comes last
// leaves the data matching the final count: a held sound is never left hibernated, and a released
// one never loaded.
#include "resources/sounds.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <mutex>

#include "core/engine.h"
#include "log/print.h"
#include "resources/bitmaps.h"
#include "resources/sound_loading.h"

namespace {

constexpr int32_t kMaxReferences = 4096;

// One per position; recursive because the implementation may ask about the sound while loading it.
std::recursive_mutex g_data_locks[KD_MAX_SOUNDS];
// Records that are not in the table (a program's own) share one.
std::recursive_mutex g_outside_data_lock;

std::recursive_mutex& DataLockOf(const Sound* sound) {
  const Sound* table = g_core.sounds;
  if (sound >= table && sound < table + KD_MAX_SOUNDS) return g_data_locks[sound - table];
  return g_outside_data_lock;
}

// The count as the last thread under GET_SOUND left it; read without GET_SOUND, under the record's
// lock, because GET_SOUND is never taken inside a record's lock.
int32_t CountOf(const Sound* sound) { return __atomic_load_n(&sound->ref_count, __ATOMIC_ACQUIRE); }

// Under the record's lock.
void ApplyCacheMode(Sound* sound, int32_t mode) {
  if (!sound->name || mode == sound->cache_mode) return;
  if (KDI_IsPlaceholderName(sound->name)) {
    sound->cache_mode = static_cast<int8_t>(mode);  // placeholders never load
    return;
  }
  if (mode & CACHE_GPUMEM) {
    // Loading again what the implementation already holds would leak the held data.
    if (!(sound->cache_mode & CACHE_GPUMEM) && !KDI_ResolveAndLoadSound(sound))
      KD_PrintPopup(KD_LOG_WARNING, "Sound resource '%s' not found.\n", sound->name);
    sound->cache_mode = static_cast<int8_t>(mode);
  } else if (mode == CACHE_NOTHING) {
    // Music goes on streaming only as long as its record holds its data.
    KDI_StopMusicOf(sound);
    KDI_CurrentSoundImp()->ReleaseSoundData(sound);
    sound->imp_data = nullptr;
    sound->cache_mode = 0;
    sound->memory_size = 0;
  }
}

// Outside GET_SOUND: a record just counted up from 0 (or created) gets `mode` applied, unless a
// release on another thread took the count back to 0 meanwhile.
void WakeSound(Sound* sound, int32_t mode) {
  std::lock_guard<std::recursive_mutex> lock(DataLockOf(sound));
  if (sound->name && CountOf(sound) > 0) ApplyCacheMode(sound, mode);
}

// Outside GET_SOUND: a record found by name is handed out once any load of it that another thread
// has under way is over, never half loaded.
void WaitForData(Sound* sound) { std::lock_guard<std::recursive_mutex> lock(DataLockOf(sound)); }

// Outside GET_SOUND: a record released to 0 hibernates, unless a get on another thread counted it
// up again meanwhile.
void HibernateSound(Sound* sound) {
  std::lock_guard<std::recursive_mutex> lock(DataLockOf(sound));
  if (!sound->name || CountOf(sound) != 0) return;
  KD_Print("Hibernating sound '%s'..\n", sound->name);
  ApplyCacheMode(sound, CACHE_NOTHING);
}

bool ReferenceCounting() {
  ProgramInterface* program = g_program;
  return program ? program->parameters.reference_counting != 0 : g_core.reference_counting != 0;
}

// A name that still carries its file's extension works, but ties the game to one format. Both
// reports are developer popups: PrintPopup drops them outside developer mode.
void CheckName(const char* name, const char* null_report) {
  if (!name) {
    KD_PrintPopup(KD_LOG_WARNING, "%s", null_report);
    return;
  }
  size_t length = strlen(name);
  if (length >= 5 && memchr(name + length - 4, '.', 4))
    KD_PrintPopup(KD_LOG_WARNING, "Sound name '%s' has file extension. Remove it from the file name.", name);
}

int32_t UsedPositions() {
  int32_t count = g_core.sound_count;
  if (count < 0) return 0;
  return count < KD_MAX_SOUNDS ? count : KD_MAX_SOUNDS;
}

// Under GET_SOUND. A null name never matches.
Sound* FindSound(const char* name) {
  if (!name) return nullptr;
  int32_t count = UsedPositions();
  for (int32_t i = 0; i < count; ++i) {
    Sound* sound = &g_core.sounds[i];
    if (sound->name && strcmp(sound->name, name) == 0) return sound;
  }
  return nullptr;
}

// Under GET_SOUND: a new record with its one reference, complete before the lock is released so
// that another thread finding it by name counts on top of that reference. Null when the table is
// full.
Sound* CreateSound(const char* name, bool counted_by_get) {
  if (!name) name = "";
  KD_Print("..caching sound '%s'\n", name);
  int32_t count = UsedPositions();
  int32_t position = 0;
  while (position < count && g_core.sounds[position].name) ++position;
  if (position >= KD_MAX_SOUNDS) return nullptr;
  Sound* sound = &g_core.sounds[position];
  memset(sound, 0, sizeof *sound);
  sound->name = strdup(name);
  if (!sound->name) return nullptr;
  if (position == count) g_core.sound_count = count + 1;
  sound->imp_value_36 = 1.0f;
  sound->imp_value_40 = 0;
  sound->imp_value_44 = 1.0f;
  sound->imp_value_48 = 0;
  sound->imp_value_52 = -1;
  sound->ref_count = 1;
  if (counted_by_get) sound->flags |= KD_RESOURCE_COUNTED_BY_GET;
  return sound;
}

void ReportTableFull() { KD_PrintPopup(KD_LOG_ERROR, " ! Kalde out of free sounds.\n"); }

// Outside GET_SOUND: the new record (cache mode 0) gets its data loaded with the given mode.
void LoadNewSound(Sound* sound, int32_t mode) {
  if (KDI_IsPlaceholderName(sound->name)) {
    sound->cache_mode = static_cast<int8_t>(mode);  // placeholders never load
    return;
  }
  if (g_core.soundimp) WakeSound(sound, mode);
}

}  // namespace

Sound* KD_GetSound(const char* name) { return KD_GetSoundEx(name, CACHE_GPUMEM); }

Sound* KD_LoadSound(const char* name) {
  CheckName(name, "kd->LoadSound called with null parameter (forbidden).\n");
  Sound* sound = nullptr;
  bool created = false;
  bool capped = false;
  bool came_back = false;
  {
    EngineMutexScope lock(KD_MUTEX_GET_SOUND);
    sound = FindSound(name);
    if (sound) {
      if (!KDI_IsPlaceholderName(sound->name)) {
        int32_t count = sound->ref_count + 1;
        capped = count > kMaxReferences;
        if (capped) count = kMaxReferences;
        sound->ref_count = static_cast<int16_t>(count);
        KDI_TraceReferenceCount("'%s' ref count++: now %d", sound->name, static_cast<int>(count));
        came_back = count == 1;
      }
    } else {
      sound = CreateSound(name, false);
      created = sound != nullptr;
    }
  }
  if (!sound) {
    ReportTableFull();
    return nullptr;
  }
  if (capped)
    KD_PrintPopup(KD_LOG_WARNING, "Sound '%s' reference count suspiciously high: capping at %d.\n", sound->name,
                  static_cast<int>(kMaxReferences));
  if (created) {
    KDI_TraceReferenceCount("'%s' ref count = 1", sound->name);
    LoadNewSound(sound, CACHE_GPUMEM);
  } else if (came_back) {
    WakeSound(sound, CACHE_GPUMEM);  // a hibernating sound is wanted again
  } else {
    WaitForData(sound);
  }
  return sound;
}

Sound* KD_GetSoundEx(const char* name, int32_t cache_mode) {
  CheckName(name, "KD_GetSoundEx called with null parameter (forbidden).\n");
  bool find_only = cache_mode == CACHE_FIND_ONLY;
  Sound* sound = nullptr;
  bool created = false;
  bool came_back = false;
  {
    EngineMutexScope lock(KD_MUTEX_GET_SOUND);
    sound = FindSound(name);
    if (sound) {
      if (!find_only && !KDI_IsPlaceholderName(sound->name) && !(sound->flags & KD_RESOURCE_COUNTED_BY_GET)) {
        sound->ref_count = static_cast<int16_t>(sound->ref_count + 1);
        sound->flags |= KD_RESOURCE_COUNTED_BY_GET;
        KDI_TraceReferenceCount("'%s' ref count++ (GetSound): now %d", sound->name, static_cast<int>(sound->ref_count));
        came_back = sound->ref_count == 1;
      }
    } else if (find_only) {
      return nullptr;
    } else {
      sound = CreateSound(name, true);
      created = sound != nullptr;
    }
  }
  if (!sound) {
    ReportTableFull();
    return nullptr;
  }
  if (created) {
    KDI_TraceReferenceCount("'%s' ref count = 1 (GetSound)", sound->name);
    LoadNewSound(sound, cache_mode);
  } else if (came_back && (cache_mode & CACHE_GPUMEM)) {
    // A hibernating sound fetched again would otherwise stay silent for good.
    WakeSound(sound, CACHE_GPUMEM | cache_mode);
  } else if (!find_only) {
    WaitForData(sound);
  }
  return sound;
}

void KD_ReleaseSound(Sound* sound) {
  if (!sound || !sound->name) return;
  enum { kNoReport, kReleasedTooOften, kBelowZero } report = kNoReport;
  bool hibernate = false;
  {
    EngineMutexScope lock(KD_MUTEX_GET_SOUND);
    if (!sound->name) return;  // freed by another thread meanwhile
    if (!ReferenceCounting()) {
      // Not while another thread is still loading it.
      std::lock_guard<std::recursive_mutex> data_lock(DataLockOf(sound));
      KDI_StopMusicOf(sound);
      KDI_CurrentSoundImp()->ReleaseSoundData(sound);
      free(sound->name);
      free(sound->file_name);
      sound->name = nullptr;
      sound->file_name = nullptr;
      sound->imp_data = nullptr;
      sound->memory_size = 0;
      sound->cache_mode = 0;
      return;
    }
    int32_t count = sound->ref_count - 1;
    sound->ref_count = static_cast<int16_t>(count);
    KDI_TraceReferenceCount("ReleaseSound: '%s' ref count--: now %d", sound->name, static_cast<int>(count));
    if (count == 0) {
      if (sound->flags & KD_RESOURCE_COUNTED_BY_GET) report = kReleasedTooOften;
      hibernate = true;
    } else if (count < 0) {
      sound->ref_count = 0;
      report = kBelowZero;
    }
  }
  if (hibernate) HibernateSound(sound);
  if (report == kReleasedTooOften)
    KD_PrintPopup(KD_LOG_WARNING,
                  "Releasing sound '%s' too many times: ref counting will get messed up. NOTE: sound has been "
                  "accessed using GetSound which increses ref count by 1 once.",
                  sound->name);
  if (report == kBelowZero) KD_PrintPopup(KD_LOG_WARNING, "Sound '%s' reference count less than zero.\n", sound->name);
}

void KD_SetSoundCacheMode(Sound* sound, int32_t mode) {
  if (!sound || !sound->name || mode == sound->cache_mode) return;
  std::lock_guard<std::recursive_mutex> lock(DataLockOf(sound));
  ApplyCacheMode(sound, mode);
}
