// Lock-order checker for test runs. Each thread's engine locks are followed as they are taken
// and released; the first time one lock is taken while another is held, that order is kept with
// both call sites. Taking two locks in an order that contradicts what was seen before (directly,
// or through a chain of orders) is reported once per pair with the call sites of both orders:
// a deadlock waiting for the right timing.
//
// Off unless switched on: by KDI_EnableLockOrderCheck (the unit tests) or by the environment
// variable KALDE_LOCK_ORDER_CHECK=1 (the test harness sets it for every game it runs). A report is
// handed to the hook at once, written as a warning to the log once the thread holds no lock, and
// appended to the file named by KALDE_LOCK_ORDER_LOG when that is set.
#pragma once

#include "kalde/engine_core.h"

// The locks followed: the thirteen engine mutexes by id, and the thread registry's own lock.
enum { KD_LOCK_THREAD_REGISTRY = KD_ENGINE_MUTEX_COUNT, KD_LOCK_CLASS_COUNT };

void KDI_EnableLockOrderCheck(bool on);
bool KDI_LockOrderCheckOn();

// Called right after the lock was taken and right before it is released. Nested takes of a lock
// the thread holds are counted, not treated as a new order.
void KDI_LockOrderTaken(int lock, const char* file, int line);
void KDI_LockOrderReleased(int lock);

// Receives every report as it is made (on the reporting thread). Null for none.
typedef void (*KdLockOrderReportHook)(const char* report);
void KDI_SetLockOrderReportHook(KdLockOrderReportHook hook);

// Forgets every order seen so far (tests that stage orders of their own start from nothing).
void KDI_ForgetLockOrders();

// Name of a followed lock: the engine mutex names, "KDT_TIM" for the thread registry.
const char* KDI_LockName(int lock);
