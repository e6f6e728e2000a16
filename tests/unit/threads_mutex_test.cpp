// Program mutexes and engine mutexes: naming, recursion, exclusion, and calls on missing mutexes.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <thread>

#include "core/engine.h"

namespace {

// Each test gets a new set of mutexes and destroys it afterwards, so the exact registry counts
// below start from zero.
class MutexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KDI_InitThreads();
    KDI_CreateEngineMutexes();
  }
  void TearDown() override { KDI_DestroyMutexes(); }
};

}  // namespace

TEST_F(MutexTest, NamedMutexIsFoundAgainAndEmptyNameAlwaysCreates) {
  EngineMutex* first = KD_GetMutex("level-data");
  EXPECT_EQ(KD_GetMutex("level-data"), first);
  EXPECT_NE(KD_GetMutex("level-data2"), first);
  EngineMutex* anonymous = KD_GetMutex("");
  EXPECT_NE(KD_GetMutex(""), anonymous);
  EXPECT_NE(KD_GetMutex(nullptr), anonymous);
  // Two named mutexes, two from "" and one from null make 5; asking for "level-data" again adds
  // none.
  EXPECT_EQ(g_core.program_mutexes.count, 5);
  EXPECT_EQ(g_core.program_mutexes.capacity, 32);
}

TEST_F(MutexTest, RegistryGrowsPastItsFirstCapacity) {
  EngineMutex* kept[40];
  // The 33rd mutex exceeds the first capacity of 32, which doubles to 64. Each name is a temporary
  // that is gone after the call, so the second loop must find the mutexes by their text, and at
  // the same addresses as before the growth.
  for (int i = 0; i < 40; ++i) kept[i] = KD_GetMutex(("m" + std::to_string(i)).c_str());
  EXPECT_EQ(g_core.program_mutexes.count, 40);
  EXPECT_EQ(g_core.program_mutexes.capacity, 64);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(KD_GetMutex(("m" + std::to_string(i)).c_str()), kept[i]);
}

TEST_F(MutexTest, FreedMutexLeavesTheRegistryAndASecondFreeIsHarmless) {
  EngineMutex* mutex = KD_GetMutex("short-lived");
  KD_FreeMutex(mutex);
  EXPECT_EQ(g_core.program_mutexes.count, 0);
  KD_FreeMutex(mutex);  // stale handle: reported, nothing destroyed twice
  KD_FreeMutex(nullptr);
  EXPECT_EQ(g_core.program_mutexes.count, 0);
}

TEST_F(MutexTest, ProgramMutexIsRecursiveAndExcludesOtherThreads) {
  EngineMutex* mutex = KD_GetMutex("shared");
  KD_LockMutex(mutex);
  KD_LockMutex(mutex);
  // Two locks less one unlock leave the mutex held once, so the other thread must still wait.
  KD_UnlockMutex(mutex);
  std::atomic<bool> taken{false};
  std::thread other([&] {
    KD_LockMutex(mutex);
    taken = true;
    KD_UnlockMutex(mutex);
  });
  // Gives the other thread time to reach its lock; if it is slow to start, the check below still
  // passes.
  Sleep(50);
  EXPECT_FALSE(taken) << "still held once by this thread";
  KD_UnlockMutex(mutex);
  other.join();
  EXPECT_TRUE(taken);
}

TEST_F(MutexTest, NullMutexIsIgnored) {
  KD_LockMutex(nullptr);
  KD_UnlockMutex(nullptr);
}

TEST_F(MutexTest, EngineMutexesAreCreatedInOrderWithTheirNames) {
  // The position in this list is the mutex id, from 0 for PRINT to 12 for CORE_IMP, so 13 and -1
  // lie just outside the range.
  const char* names[] = {"PRINT",  "GET_MUTEX", "CREATE_DIR",     "GET_PATH",      "GET_BITMAP",
                         "GET_SOUND", "GET_FONT", "GET_SHADER", "GFX_HW", "MAIN_LOOP", "RESOURCE_QUEUE",
                         "SHARED_BITMAP", "CORE_IMP"};
  for (int id = 0; id < KD_ENGINE_MUTEX_COUNT; ++id) {
    EXPECT_STREQ(KDI_EngineMutexName(id), names[id]);
    EXPECT_NE(g_core.named_mutexes[id], nullptr) << names[id];
  }
  EXPECT_STREQ(KDI_EngineMutexName(13), "UNKNOWN");
  EXPECT_STREQ(KDI_EngineMutexName(-1), "UNKNOWN");
}

TEST_F(MutexTest, UnlockingTwiceAfterANestedLockStillReleases) {
  // The "locked" mark is not a count: the second unlock is reported, and still unlocks.
  KDI_LockEngineMutex(KD_MUTEX_GET_FONT);
  KDI_LockEngineMutex(KD_MUTEX_GET_FONT);
  KDI_UnlockEngineMutex(KD_MUTEX_GET_FONT);
  KDI_UnlockEngineMutex(KD_MUTEX_GET_FONT);
  std::atomic<bool> taken{false};
  // The check needs a second thread, since this one could take a recursive mutex again even while
  // holding it. Were the mutex still held, the join would not return.
  std::thread other([&] {
    KDI_LockEngineMutex(KD_MUTEX_GET_FONT);
    taken = true;
    KDI_UnlockEngineMutex(KD_MUTEX_GET_FONT);
  });
  other.join();
  EXPECT_TRUE(taken);
}

TEST_F(MutexTest, EngineMutexCallsDoNothingOnceDestroyed) {
  // TearDown calls this a second time, so destroying the mutexes twice must be harmless as well.
  KDI_DestroyMutexes();
  // The loop runs one id past each end, so it covers invalid ids along with the valid ones whose
  // mutexes are gone.
  for (int id = -1; id <= KD_ENGINE_MUTEX_COUNT; ++id) {
    KDI_LockEngineMutex(id);
    KDI_UnlockEngineMutex(id);
  }
  {
    EngineMutexScope scope(KD_MUTEX_MAIN_LOOP);
  }
  EXPECT_EQ(g_core.named_mutexes[KD_MUTEX_MAIN_LOOP], nullptr);
}
