// Engine mutexes and program mutexes: recursive critical sections with a name and a "locked" mark.
#include "data/mutexes.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "core/engine.h"
#include "data/lock_order.h"
#include "log/print.h"

// The record behind the EngineMutex handle programs hold.
struct EngineMutex {
  char* name;
  CRITICAL_SECTION section;
  // Set on every lock, cleared on every unlock. Not a count: after a nested lock the first
  // unlock clears it.
  volatile bool locked;
  // The engine mutex id the lock-order checker follows it by; -1 for program mutexes.
  int id;
};

namespace {

const char* const kEngineMutexNames[KD_ENGINE_MUTEX_COUNT] = {
    "PRINT",    "GET_MUTEX", "CREATE_DIR", "GET_PATH",       "GET_BITMAP",    "GET_SOUND", "GET_FONT",
    "GET_SHADER", "GFX_HW",  "MAIN_LOOP",  "RESOURCE_QUEUE", "SHARED_BITMAP", "CORE_IMP"};

EngineMutex* CreateMutexRecord(const char* name, int id = -1) {
  EngineMutex* mutex = static_cast<EngineMutex*>(calloc(1, sizeof(EngineMutex)));
  if (!mutex) return nullptr;
  mutex->id = id;
  mutex->name = strdup(name);
  if (!mutex->name) {
    free(mutex);
    return nullptr;
  }
  InitializeCriticalSection(&mutex->section);
  return mutex;
}

void DestroyMutexRecord(EngineMutex* mutex) {
  DeleteCriticalSection(&mutex->section);
  free(mutex->name);
  free(mutex);
}

void Lock(EngineMutex* mutex, const char* file, int line) {
  EnterCriticalSection(&mutex->section);
  mutex->locked = true;
  KDI_LockOrderTaken(mutex->id, file, line);
}

void Unlock(EngineMutex* mutex) {
  KDI_LockOrderReleased(mutex->id);
  mutex->locked = false;
  LeaveCriticalSection(&mutex->section);
}

EngineMutex* EngineMutexById(int id) {
  if (id < 0 || id >= KD_ENGINE_MUTEX_COUNT) return nullptr;
  return g_core.named_mutexes[id];
}

// The program mutex registry lives in EngineCore.program_mutexes: capacity 32 at the first
// insertion, then the larger of twice the capacity and count + 1.
EngineMutex** RegistryItems() { return static_cast<EngineMutex**>(g_core.program_mutexes.items); }

bool RegistryAppend(EngineMutex* mutex) {
  KdArray& list = g_core.program_mutexes;
  if (list.count >= list.capacity) {
    int32_t capacity = list.capacity == 0 ? 32 : list.capacity * 2;
    if (capacity < list.count + 1) capacity = list.count + 1;
    void* grown = realloc(list.items, sizeof(EngineMutex*) * static_cast<size_t>(capacity));
    if (!grown) return false;
    list.items = grown;
    list.capacity = capacity;
  }
  RegistryItems()[list.count++] = mutex;
  return true;
}

int RegistryFind(const EngineMutex* mutex) {
  for (int32_t i = 0; i < g_core.program_mutexes.count; ++i) {
    if (RegistryItems()[i] == mutex) return i;
  }
  return -1;
}

}  // namespace

const char* KDI_EngineMutexName(int id) {
  if (id < 0 || id >= KD_ENGINE_MUTEX_COUNT) return "UNKNOWN";
  return kEngineMutexNames[id];
}

void KDI_LockEngineMutex(int id, const char* file, int line) {
  EngineMutex* mutex = EngineMutexById(id);
  if (mutex) Lock(mutex, file, line);
}

void KDI_UnlockEngineMutex(int id) {
  EngineMutex* mutex = EngineMutexById(id);
  if (!mutex) return;
  if (!mutex->locked && id != KD_MUTEX_PRINT) {
    KD_PrintPopup(KD_LOG_WARNING, "Trying to unlock mutex '%s' which is not locked!", mutex->name);
  }
  Unlock(mutex);
}

void KDI_CreateEngineMutexes() {
  for (int id = 0; id < KD_ENGINE_MUTEX_COUNT; ++id) {
    if (!g_core.named_mutexes[id]) g_core.named_mutexes[id] = CreateMutexRecord(kEngineMutexNames[id], id);
  }
}

void KDI_DestroyMutexes() {
  for (int id = 0; id < KD_ENGINE_MUTEX_COUNT; ++id) {
    EngineMutex* mutex = g_core.named_mutexes[id];
    // Cleared first so that a late caller finds no mutex instead of a destroyed one.
    g_core.named_mutexes[id] = nullptr;
    if (mutex) DestroyMutexRecord(mutex);
  }
  KdArray& list = g_core.program_mutexes;
  for (int32_t i = 0; i < list.count; ++i) DestroyMutexRecord(RegistryItems()[i]);
  free(list.items);
  list.items = nullptr;
  list.count = 0;
  list.capacity = 0;
}

EngineMutex* KD_GetMutex(const char* name) {
  if (!name) name = "";
  KDI_LockEngineMutex(KD_MUTEX_GET_MUTEX);
  if (name[0] != '\0') {
    for (int32_t i = 0; i < g_core.program_mutexes.count; ++i) {
      EngineMutex* existing = RegistryItems()[i];
      if (strcmp(existing->name, name) == 0) {
        KDI_UnlockEngineMutex(KD_MUTEX_GET_MUTEX);
        return existing;
      }
    }
  }
  EngineMutex* mutex = CreateMutexRecord(name);
  if (mutex && !RegistryAppend(mutex)) {
    DestroyMutexRecord(mutex);
    mutex = nullptr;
  }
  KDI_UnlockEngineMutex(KD_MUTEX_GET_MUTEX);
  if (!mutex) {
    KD_PrintEx(KD_LOG_ERROR, "KD_GetMutex: out of memory creating mutex '%s'.\n", name);
    return nullptr;
  }
  KD_Print("Created Mutex '%s'..\n", name);
  return mutex;
}

void KD_FreeMutex(EngineMutex* mutex) {
  if (!mutex) return;
  KDI_LockEngineMutex(KD_MUTEX_GET_MUTEX);
  int index = RegistryFind(mutex);
  if (index >= 0) {
    KdArray& list = g_core.program_mutexes;
    memmove(RegistryItems() + index, RegistryItems() + index + 1,
            sizeof(EngineMutex*) * static_cast<size_t>(list.count - index - 1));
    --list.count;
  }
  KDI_UnlockEngineMutex(KD_MUTEX_GET_MUTEX);
  // Only mutexes of the registry are destroyed: a handle freed twice, or an engine mutex, must
  // not destroy a lock someone else may be holding.
  if (index < 0) {
    KD_PrintEx(KD_LOG_WARNING, "KD_FreeMutex: mutex %p is not a program mutex (freed twice?).\n",
               static_cast<void*>(mutex));
    return;
  }
  DestroyMutexRecord(mutex);
}

void KD_LockMutex(EngineMutex* mutex, const char* file, int line) {
  if (mutex) Lock(mutex, file, line);
}

void KDI_ProgramLockMutex(EngineMutex* mutex) { KD_LockMutex(mutex, nullptr, 0); }

bool KDI_TryLockMutex(EngineMutex* mutex, const char* file, int line) {
  if (!mutex || !TryEnterCriticalSection(&mutex->section)) return false;
  mutex->locked = true;
  KDI_LockOrderTaken(mutex->id, file, line);
  return true;
}

void KD_UnlockMutex(EngineMutex* mutex) {
  if (mutex) Unlock(mutex);
}
