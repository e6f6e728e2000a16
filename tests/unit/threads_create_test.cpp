// Worker threads: creation rules, names in the registry, the live count, and the main-loop lock.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

#include "core/engine.h"

namespace {

// Both events are manual-reset and start unsignalled, so once set they stay set however late the
// other thread waits. The worker writes into this object and waits on its handles, so a test must
// join the worker before the probe goes out of scope.
struct Probe {
  HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE started = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::string name_seen;
  // Stays -1 until the worker runs, which tells "never ran" apart from the 0 and 1 of
  // KD_IsMainThread.
  int main_seen = -1;
  ~Probe() {
    CloseHandle(release);
    CloseHandle(started);
  }
};

void ProbeThread(void* argument) {
  Probe* probe = static_cast<Probe*>(argument);
  const char* name = KDI_CurrentThreadName();
  probe->name_seen = name ? name : "(none)";
  probe->main_seen = KD_IsMainThread();
  // Signalled only after both fields are written, so a test that has waited on it may read them
  // while the worker is still blocked below.
  SetEvent(probe->started);
  // The limit lets the worker end by itself after 10 seconds if a test stops before setting the
  // event.
  WaitForSingleObject(probe->release, 10000);
}

class ThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KDI_InitThreads();
    KDI_CreateEngineMutexes();
    // The thread running the test plays the main thread; the KD_IsMainThread and KD_LockMainLoop
    // checks depend on this.
    g_core.main_thread = GetCurrentThreadId();
  }
  void TearDown() override {
    KDI_DestroyMutexes();
    g_core.main_thread = 0;
  }
};

// Waits for the thread handle a KD_CreateThread result carries, then closes it.
void Join(int32_t handle) {
  // Widening through intptr_t sign-extends the 32-bit value; Windows handles have only 32
  // significant bits, so this restores the same handle.
  HANDLE thread = reinterpret_cast<HANDLE>(static_cast<intptr_t>(handle));
  ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
  CloseHandle(thread);
}

}  // namespace

TEST_F(ThreadTest, NonZeroFlagsOrNoFunctionStartNothing) {
  Probe probe;
  EXPECT_EQ(KD_CreateThread("flagged", ProbeThread, &probe, 1), -1);
  EXPECT_EQ(KD_CreateThread("nothing", nullptr, nullptr, 0), -1);
  EXPECT_EQ(KDI_LiveThreadCount(), 0);
  // The wait has to run out: a worker started in spite of the flags would have signalled within
  // it.
  EXPECT_EQ(WaitForSingleObject(probe.started, 100), static_cast<DWORD>(WAIT_TIMEOUT));
}

TEST_F(ThreadTest, WorkerRunsUnderItsNameAndIsCountedFromTheStart) {
  Probe probe;
  int32_t handle = KD_CreateThread("loader", ProbeThread, &probe, 0);
  ASSERT_NE(handle, -1);
  // Counted before the thread has run a line: shutdown cannot miss a thread started just now.
  EXPECT_EQ(KDI_LiveThreadCount(), 1);
  ASSERT_EQ(WaitForSingleObject(probe.started, 10000), WAIT_OBJECT_0);
  EXPECT_EQ(probe.name_seen, "loader");
  EXPECT_EQ(probe.main_seen, 0);
  // The result is the number of workers still running: 1 while release is unset, 0 once the worker
  // has been let go and joined.
  EXPECT_EQ(KDI_WaitForThreads(3, 10), 1) << "still blocked";
  EXPECT_FALSE(KDI_FinishThreads()) << "the registry stays while a worker runs";
  SetEvent(probe.release);
  Join(handle);
  EXPECT_EQ(KDI_WaitForThreads(60, 50), 0);
  EXPECT_EQ(KDI_LiveThreadCount(), 0);
}

TEST_F(ThreadTest, MissingNameBecomesEmptyAndOtherThreadsHaveNoName) {
  Probe probe;
  // Set before the thread exists, so the worker runs straight through and Join need not be
  // preceded by a signal.
  SetEvent(probe.release);
  Join(KD_CreateThread(nullptr, ProbeThread, &probe, 0));
  EXPECT_EQ(probe.name_seen, "");

  std::string seen;
  std::thread plain([&] {
    // Started by std::thread and not KD_CreateThread, so the name is null here, where a worker
    // created without one gets "".
    const char* name = KDI_CurrentThreadName();
    seen = name ? name : "(none)";
  });
  plain.join();
  EXPECT_EQ(seen, "(none)");
  EXPECT_EQ(KDI_CurrentThreadRecord(), KDI_CurrentThreadRecord());
  EXPECT_EQ(KDI_CurrentThreadRecord()->threadId, GetCurrentThreadId());
}

TEST_F(ThreadTest, MainThreadIsTheOneThatRanPreInit) {
  EXPECT_EQ(KD_IsMainThread(), 1);
  EXPECT_EQ(KD_GetCurrentThreadId(), static_cast<int32_t>(GetCurrentThreadId()));
  int other = -1;
  std::thread worker([&] { other = KD_IsMainThread(); });
  worker.join();
  EXPECT_EQ(other, 0);
}

TEST_F(ThreadTest, MainLoopLockIsTakenByWorkersOnlyAndNeverBlocksTheMainThread) {
  // Stage 1 means the worker holds the lock, 2 that the main thread's calls have returned, 3 that
  // the worker has let go. If those calls blocked, stage 2 would never come and the test would
  // hang.
  std::atomic<int> stage{0};
  std::thread worker([&] {
    KD_LockMainLoop();
    stage = 1;
    while (stage != 2) Sleep(1);
    KD_UnlockMainLoop();
    stage = 3;
  });
  while (stage != 1) Sleep(1);
  // A worker holds MAIN_LOOP; on the main thread the calls return at once.
  KD_LockMainLoop();
  KD_UnlockMainLoop();
  stage = 2;
  worker.join();
  EXPECT_EQ(stage, 3);

  // While the main thread runs a frame (holding MAIN_LOOP), a worker waits for it.
  std::atomic<bool> entered{false};
  // Taken through the engine call because KD_LockMainLoop takes nothing on the main thread.
  KDI_LockEngineMutex(KD_MUTEX_MAIN_LOOP);
  std::thread waiting([&] {
    KD_LockMainLoop();
    entered = true;
    KD_UnlockMainLoop();
  });
  Sleep(50);
  EXPECT_FALSE(entered);
  KDI_UnlockEngineMutex(KD_MUTEX_MAIN_LOOP);
  waiting.join();
  EXPECT_TRUE(entered);
}
