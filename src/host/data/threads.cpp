// Worker threads, the registry of named threads and the live-thread count.
#include "data/threads.h"

#include <process.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "core/engine.h"
#include "data/lock_order.h"
#include "log/print.h"

namespace {

// The registry lock ("KDT_TIM"): innermost of all locks, nothing is taken while it is held.
CRITICAL_SECTION g_registry_lock;
volatile LONG g_registry_ready = 0;

// Growable list of records: 32 first, then doubling. Records are separate allocations so a
// thread's pointer to its own record survives the list growing.
ThreadRecord** g_records = nullptr;
int32_t g_record_count = 0;
int32_t g_record_capacity = 0;

// Threads started by KD_CreateThread that have not finished. Raised by the starter, before the
// thread exists, so a thread started just before shutdown is always waited for.
volatile LONG g_live_threads = 0;

struct ThreadStart {
  char* name;
  KdThreadFunction function;
  void* argument;
};

void TakeRegistry(const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
  EnterCriticalSection(&g_registry_lock);
  KDI_LockOrderTaken(KD_LOCK_THREAD_REGISTRY, file, line);
}

void GiveRegistry() {
  KDI_LockOrderReleased(KD_LOCK_THREAD_REGISTRY);
  LeaveCriticalSection(&g_registry_lock);
}

// Caller holds the registry lock.
ThreadRecord* FindRecordLocked(uint32_t thread_id) {
  for (int32_t i = 0; i < g_record_count; ++i) {
    if (g_records[i]->threadId == thread_id) return g_records[i];
  }
  return nullptr;
}

// Caller holds the registry lock. The thread's record, made on first use.
ThreadRecord* RecordLocked(uint32_t thread_id) {
  if (ThreadRecord* found = FindRecordLocked(thread_id)) return found;
  if (g_record_count >= g_record_capacity) {
    int32_t capacity = g_record_capacity == 0 ? 32 : g_record_capacity * 2;
    if (capacity < g_record_count + 1) capacity = g_record_count + 1;
    void* grown = realloc(g_records, sizeof(ThreadRecord*) * static_cast<size_t>(capacity));
    if (!grown) return nullptr;
    g_records = static_cast<ThreadRecord**>(grown);
    g_record_capacity = capacity;
  }
  ThreadRecord* record = static_cast<ThreadRecord*>(calloc(1, sizeof(ThreadRecord)));
  if (!record) return nullptr;
  record->threadId = thread_id;
  g_records[g_record_count++] = record;
  return record;
}

void RemoveCurrentRecord() {
  if (!g_registry_ready) return;
  uint32_t id = GetCurrentThreadId();
  ThreadRecord* removed = nullptr;
  TakeRegistry();
  for (int32_t i = 0; i < g_record_count; ++i) {
    if (g_records[i]->threadId == id) {
      removed = g_records[i];
      memmove(g_records + i, g_records + i + 1, sizeof(ThreadRecord*) * static_cast<size_t>(g_record_count - i - 1));
      --g_record_count;
      break;
    }
  }
  GiveRegistry();
  if (removed) {
    free(removed->name);
    free(removed);
  }
}

void NameCurrentThread(const char* name) {
  if (!g_registry_ready) return;
  char* copy = strdup(name);
  TakeRegistry();
  ThreadRecord* record = RecordLocked(GetCurrentThreadId());
  if (record) {
    free(record->name);
    record->name = copy;
    copy = nullptr;
  }
  GiveRegistry();
  free(copy);
}

unsigned __stdcall ThreadStartRoutine(void* parameter) {
  ThreadStart* start = static_cast<ThreadStart*>(parameter);
  NameCurrentThread(start->name);
  start->function(start->argument);
  free(start->name);
  free(start);
  // The record goes before the count drops: once the count is 0 shutdown may free the registry
  // and unload the program library, and this thread must no longer need either.
  RemoveCurrentRecord();
  LONG left = InterlockedDecrement(&g_live_threads);
  if (left < 0) KD_PrintEx(KD_LOG_WARNING, "Thread ref counter reporting %d\n", static_cast<int>(left));
  return 0;
}

}  // namespace

void KDI_InitThreads() {
  if (g_registry_ready) return;
  InitializeCriticalSection(&g_registry_lock);
  g_registry_ready = 1;
}

bool KDI_FinishThreads() {
  if (!g_registry_ready) return true;
  if (g_live_threads > 0) return false;
  TakeRegistry();
  for (int32_t i = 0; i < g_record_count; ++i) {
    free(g_records[i]->name);
    free(g_records[i]);
  }
  free(g_records);
  g_records = nullptr;
  g_record_count = 0;
  g_record_capacity = 0;
  g_registry_ready = 0;
  GiveRegistry();
  DeleteCriticalSection(&g_registry_lock);
  return true;
}

ThreadRecord* KDI_CurrentThreadRecord() {
  if (!g_registry_ready) return nullptr;
  uint32_t id = GetCurrentThreadId();
  TakeRegistry();
  ThreadRecord* record = RecordLocked(id);
  GiveRegistry();
  return record;
}

const char* KDI_CurrentThreadName() {
  ThreadRecord* record = KDI_CurrentThreadRecord();
  return record ? record->name : nullptr;
}

int32_t KDI_LiveThreadCount() { return g_live_threads; }

int32_t KDI_WaitForThreads(int attempts, int interval_ms) {
  for (int i = 0; i < attempts && g_live_threads > 0; ++i) Sleep(static_cast<DWORD>(interval_ms));
  return g_live_threads;
}

void KD_Sleep(int32_t milliseconds) { Sleep(milliseconds > 0 ? static_cast<DWORD>(milliseconds) : 0); }

int32_t KD_GetCurrentThreadId() { return static_cast<int32_t>(GetCurrentThreadId()); }

kd_bool KD_IsMainThread() { return GetCurrentThreadId() == g_core.main_thread ? 1 : 0; }

void KD_LockMainLoop() {
  if (!KD_IsMainThread()) KDI_LockEngineMutex(KD_MUTEX_MAIN_LOOP);
}

void KD_UnlockMainLoop() {
  if (!KD_IsMainThread()) KDI_UnlockEngineMutex(KD_MUTEX_MAIN_LOOP);
}

int32_t KD_CreateThread(const char* name, KdThreadFunction function, void* argument, int32_t flags) {
  if (flags != 0) {
    KD_PrintPopup(KD_LOG_WARNING, "KD_CreateThread flags parm must be set to zero - reserved for future use.\n");
    return -1;
  }
  if (!function) {
    KD_PrintEx(KD_LOG_ERROR, "KD_CreateThread: no thread function given for '%s'.\n", name ? name : "");
    return -1;
  }
  ThreadStart* start = static_cast<ThreadStart*>(calloc(1, sizeof(ThreadStart)));
  if (start) start->name = strdup(name ? name : "");
  if (!start || !start->name) {
    free(start);
    KD_PrintEx(KD_LOG_ERROR, "KD_CreateThread: out of memory starting '%s'.\n", name ? name : "");
    return -1;
  }
  start->function = function;
  start->argument = argument;
  InterlockedIncrement(&g_live_threads);
  uintptr_t handle = _beginthreadex(nullptr, 0, ThreadStartRoutine, start, 0, nullptr);
  if (handle == 0) {
    InterlockedDecrement(&g_live_threads);
    KD_PrintEx(KD_LOG_ERROR, "KD_CreateThread: the system could not start thread '%s'.\n", start->name);
    free(start->name);
    free(start);
    return -1;
  }
  // The handle belongs to the program. Handle values are small, so the int result keeps them.
  return static_cast<int32_t>(handle);
}
