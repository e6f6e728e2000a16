// Worker threads started by the program (kd entries 3, 9 to 13), the registry of named threads the
// log uses to tag lines, and the live-thread count shutdown waits on.
#pragma once

#include <stdint.h>

#include "kalde/base.h"
#include "kalde/services.h"

// One thread known to the engine. Records of threads not started by KD_CreateThread (any thread
// that asked for its record, e.g. by logging) have no name and stay registered.
struct ThreadRecord {
  char* name;         // owned; null when the thread was not started by KD_CreateThread
  uint32_t threadId;  // system id
};

// kd operations.
void KD_Sleep(int32_t milliseconds);
// Starts a named worker thread; returns its handle as an int, or -1 (flags must be 0).
int32_t KD_CreateThread(const char* name, KdThreadFunction function, void* argument, int32_t flags);
int32_t KD_GetCurrentThreadId();
kd_bool KD_IsMainThread();
// Take and release MAIN_LOOP from a worker thread, so it runs while no frame is in progress.
// On the main thread (which holds it during frames) they do nothing.
void KD_LockMainLoop();
void KD_UnlockMainLoop();

// The calling thread's record, created (without a name) when it has none. The record stays
// valid for the calling thread until it ends.
ThreadRecord* KDI_CurrentThreadRecord();
// Name of the calling thread, or null when it was not started by KD_CreateThread.
const char* KDI_CurrentThreadName();
// Threads started by KD_CreateThread that have not finished.
int32_t KDI_LiveThreadCount();

// Lifecycle. KDI_InitThreads creates the registry lock; it runs first in PreInit.
void KDI_InitThreads();
// Waits up to attempts x interval_ms for worker threads to end; returns how many are left.
int32_t KDI_WaitForThreads(int attempts, int interval_ms);
// Frees the registry. When workers are still running it leaves the registry and its lock in
// place for them (they may still end and unregister) and returns false.
bool KDI_FinishThreads();
