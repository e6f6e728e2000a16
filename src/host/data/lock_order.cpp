// Lock-order checker: a graph of "held, then taken" orders between the followed locks, each
// order kept with the call sites that first showed it, and per thread the locks it holds.
#include "data/lock_order.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "data/mutexes.h"
#include "log/print.h"

namespace {

struct Site {
  const char* file;
  int line;
};

// One order between two locks: the second was taken while the first was held.
struct Order {
  bool seen;
  bool reported;
  Site held;   // where the first lock was taken
  Site taken;  // where the second lock was taken while the first was held
};

Order g_orders[KD_LOCK_CLASS_COUNT][KD_LOCK_CLASS_COUNT];  // [held][taken]
SRWLOCK g_orders_lock = SRWLOCK_INIT;
volatile LONG g_on = -1;  // -1 until the environment was read
KdLockOrderReportHook volatile g_hook = nullptr;

struct HeldLock {
  int lock;
  int depth;
  Site site;
};

struct ThreadLocks {
  int count;
  HeldLock held[KD_LOCK_CLASS_COUNT];
  bool busy;  // inside the checker (its own logging takes locks too)
  char pending[4096];
};

thread_local ThreadLocks t_locks;

std::string SiteText(const Site& site) {
  if (!site.file) return "(program)";
  return std::string(site.file) + ":" + std::to_string(site.line);
}

// Under g_orders_lock: a chain of seen orders from one lock to another (parents[] leads back).
bool FindChain(int from, int to, int (&parents)[KD_LOCK_CLASS_COUNT]) {
  int queue[KD_LOCK_CLASS_COUNT];
  bool visited[KD_LOCK_CLASS_COUNT] = {};
  int head = 0, tail = 0;
  queue[tail++] = from;
  visited[from] = true;
  while (head < tail) {
    int lock = queue[head++];
    for (int next = 0; next < KD_LOCK_CLASS_COUNT; ++next) {
      if (visited[next] || !g_orders[lock][next].seen) continue;
      visited[next] = true;
      parents[next] = lock;
      if (next == to) return true;
      queue[tail++] = next;
    }
  }
  return false;
}

// Under g_orders_lock: the report for taking `taken` while holding `held`, against the earlier
// chain of orders that leads from `taken` to `held`.
std::string DescribeInversion(const HeldLock& held, int taken, const Site& taken_at,
                              const int (&parents)[KD_LOCK_CLASS_COUNT]) {
  std::string text = "Lock order inversion: '" + std::string(KDI_LockName(taken)) + "' taken at " +
                     SiteText(taken_at) + " while holding '" + KDI_LockName(held.lock) + "' (taken at " +
                     SiteText(held.site) + "); seen before in the other order:";
  std::string chain;
  for (int lock = held.lock; lock != taken; lock = parents[lock]) {
    const Order& order = g_orders[parents[lock]][lock];
    chain = " '" + std::string(KDI_LockName(lock)) + "' taken at " + SiteText(order.taken) + " while holding '" +
            KDI_LockName(parents[lock]) + "' (taken at " + SiteText(order.held) + ");" + chain;
  }
  chain.pop_back();
  return text + chain;
}

void AppendToReportFile(const std::string& report) {
  char path[MAX_PATH];
  DWORD length = GetEnvironmentVariableA("KALDE_LOCK_ORDER_LOG", path, sizeof path);
  if (length == 0 || length >= sizeof path) return;
  FILE* file = fopen(path, "ab");
  if (!file) return;
  fprintf(file, "%s\n", report.c_str());
  fclose(file);
}

void Report(ThreadLocks& thread, const std::string& report) {
  if (KdLockOrderReportHook hook = g_hook) hook(report.c_str());
  AppendToReportFile(report);
  size_t used = strlen(thread.pending);
  snprintf(thread.pending + used, sizeof thread.pending - used, "%s\n", report.c_str());
}

// The reports this thread made, logged once it holds nothing (logging takes PRINT itself).
void FlushPending(ThreadLocks& thread) {
  if (thread.count != 0 || thread.busy || !thread.pending[0]) return;
  char text[sizeof thread.pending];
  memcpy(text, thread.pending, sizeof text);
  thread.pending[0] = '\0';
  KD_PrintEx(KD_LOG_WARNING, "%s", text);
}

}  // namespace

void KDI_EnableLockOrderCheck(bool on) { InterlockedExchange(&g_on, on ? 1 : 0); }

bool KDI_LockOrderCheckOn() {
  LONG on = g_on;
  if (on < 0) {
    char value[8];
    DWORD length = GetEnvironmentVariableA("KALDE_LOCK_ORDER_CHECK", value, sizeof value);
    on = (length > 0 && length < sizeof value && value[0] == '1') ? 1 : 0;
    InterlockedCompareExchange(&g_on, on, -1);
    on = g_on;
  }
  return on == 1;
}

void KDI_SetLockOrderReportHook(KdLockOrderReportHook hook) { g_hook = hook; }

void KDI_ForgetLockOrders() {
  AcquireSRWLockExclusive(&g_orders_lock);
  memset(g_orders, 0, sizeof g_orders);
  ReleaseSRWLockExclusive(&g_orders_lock);
}

const char* KDI_LockName(int lock) {
  if (lock == KD_LOCK_THREAD_REGISTRY) return "KDT_TIM";
  return KDI_EngineMutexName(lock);
}

void KDI_LockOrderTaken(int lock, const char* file, int line) {
  if (lock < 0 || lock >= KD_LOCK_CLASS_COUNT || !KDI_LockOrderCheckOn()) return;
  ThreadLocks& thread = t_locks;
  if (thread.busy) return;
  for (int i = 0; i < thread.count; ++i) {
    if (thread.held[i].lock == lock) {
      ++thread.held[i].depth;
      return;
    }
  }
  thread.busy = true;
  const Site site = {file, line};
  std::string reports;
  AcquireSRWLockExclusive(&g_orders_lock);
  for (int i = 0; i < thread.count; ++i) {
    const HeldLock& held = thread.held[i];
    Order& order = g_orders[held.lock][lock];
    int parents[KD_LOCK_CLASS_COUNT];
    if (!order.seen && FindChain(lock, held.lock, parents)) {
      if (!order.reported) {
        order.reported = true;
        reports += DescribeInversion(held, lock, site, parents) + "\n";
      }
    } else if (!order.seen) {
      order.seen = true;
      order.held = held.site;
      order.taken = site;
    }
  }
  ReleaseSRWLockExclusive(&g_orders_lock);
  if (thread.count < KD_LOCK_CLASS_COUNT) thread.held[thread.count++] = {lock, 1, site};
  size_t start = 0;
  while (start < reports.size()) {
    size_t end = reports.find('\n', start);
    Report(thread, reports.substr(start, end - start));
    start = end + 1;
  }
  thread.busy = false;
}

void KDI_LockOrderReleased(int lock) {
  if (lock < 0 || lock >= KD_LOCK_CLASS_COUNT || !KDI_LockOrderCheckOn()) return;
  ThreadLocks& thread = t_locks;
  if (thread.busy) return;
  for (int i = thread.count - 1; i >= 0; --i) {
    if (thread.held[i].lock != lock) continue;
    if (--thread.held[i].depth == 0) {
      memmove(&thread.held[i], &thread.held[i + 1], sizeof(HeldLock) * static_cast<size_t>(thread.count - i - 1));
      --thread.count;
    }
    break;
  }
  FlushPending(thread);
}
