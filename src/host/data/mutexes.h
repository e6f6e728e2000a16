// Engine mutexes (the thirteen named locks guarding shared registries and the renderer) and the
// program's named mutexes (kd entries 5 to 8).
//
// Every mutex is recursive for the thread that holds it. Lock order used by the host: MAIN_LOOP
// outermost; a registry mutex, then a bitmap's own lock, then GFX_HW, then RESOURCE_QUEUE; PRINT
// may be taken inside any of them; the thread registry's lock is innermost.
#pragma once

#include "kalde/base.h"
#include "kalde/engine_core.h"

// kd operations.
// Finds the program mutex of that name or creates it; an empty (or null) name always creates.
EngineMutex* KD_GetMutex(const char* name);
// Removes a program mutex from the registry and destroys it.
void KD_FreeMutex(EngineMutex* mutex);
// Lock and unlock a program mutex (or a bitmap's lock); a null mutex is ignored. The host's own
// calls carry their call site for the lock-order checker; the kd table's entries do not.
void KD_LockMutex(EngineMutex* mutex, const char* file = __builtin_FILE(), int line = __builtin_LINE());
void KD_UnlockMutex(EngineMutex* mutex);
void KDI_ProgramLockMutex(EngineMutex* mutex);
// Takes the mutex only when no other thread holds it (this thread may hold it already); false,
// without waiting, when another does. A null mutex is never taken.
bool KDI_TryLockMutex(EngineMutex* mutex, const char* file = __builtin_FILE(), int line = __builtin_LINE());

// Engine mutexes by EngineMutexId. Both do nothing before the mutexes exist or after they were
// destroyed. Unlocking one that is not marked locked warns (except PRINT) and still unlocks.
void KDI_LockEngineMutex(int id, const char* file = __builtin_FILE(), int line = __builtin_LINE());
void KDI_UnlockEngineMutex(int id);
// "PRINT", "GET_MUTEX", ... ; "UNKNOWN" outside 0 to 12.
const char* KDI_EngineMutexName(int id);

// Holds an engine mutex for the life of a scope.
class EngineMutexScope {
 public:
  explicit EngineMutexScope(int id, const char* file = __builtin_FILE(), int line = __builtin_LINE()) : id_(id) {
    KDI_LockEngineMutex(id_, file, line);
  }
  ~EngineMutexScope() { KDI_UnlockEngineMutex(id_); }
  EngineMutexScope(const EngineMutexScope&) = delete;
  EngineMutexScope& operator=(const EngineMutexScope&) = delete;

 private:
  int id_;
};

// Lifecycle, called by boot and shutdown.
// Creates the thirteen engine mutexes in id order into EngineCore.named_mutexes.
void KDI_CreateEngineMutexes();
// Destroys the engine mutexes in id order, then every program mutex still registered.
void KDI_DestroyMutexes();
