// The lock-order checker: on for the whole unit test run, so any test whose code takes two
// engine locks against an order seen before fails with both call sites. Here, inversions staged
// on purpose between test threads are reported once, with the call sites of both orders.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "data/lock_order.h"
#include "data/mutexes.h"

namespace {

void FailTheRunningTest(const char* report) { ADD_FAILURE() << report; }

// Every unit test runs under the checker.
const bool g_checking = [] {
  KDI_EnableLockOrderCheck(true);
  KDI_SetLockOrderReportHook(FailTheRunningTest);
  return true;
}();

std::vector<std::string> g_reports;
void Collect(const char* report) { g_reports.push_back(report); }

// Collects the reports instead of failing, on orders of its own.
class LockOrderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g_checking && KDI_LockOrderCheckOn());
    KDI_CreateEngineMutexes();
    g_reports.clear();
    KDI_ForgetLockOrders();
    KDI_SetLockOrderReportHook(Collect);
  }
  void TearDown() override {
    KDI_SetLockOrderReportHook(FailTheRunningTest);
    KDI_ForgetLockOrders();
    KDI_DestroyMutexes();
  }

  // Takes the locks in order on a thread of its own, then lets go of them in reverse.
  static void OnThread(std::vector<int> locks) {
    std::thread thread([locks] {
      for (int id : locks) KDI_LockEngineMutex(id);
      for (auto it = locks.rbegin(); it != locks.rend(); ++it) KDI_UnlockEngineMutex(*it);
    });
    thread.join();
  }
};

TEST_F(LockOrderTest, InversionBetweenTwoThreadsIsReportedWithBothCallSites) {
  int font_line = 0, hw_line = 0;
  std::thread first([&] {
    EngineMutexScope font(KD_MUTEX_GET_FONT);
    font_line = __LINE__ - 1;
    EngineMutexScope hardware(KD_MUTEX_GFX_HW);
    hw_line = __LINE__ - 1;
  });
  first.join();
  EXPECT_TRUE(g_reports.empty());
  int inverted_line = 0;
  std::thread second([&] {
    EngineMutexScope hardware(KD_MUTEX_GFX_HW);
    EngineMutexScope font(KD_MUTEX_GET_FONT);
    inverted_line = __LINE__ - 1;
  });
  second.join();
  ASSERT_EQ(g_reports.size(), 1u);
  const std::string& report = g_reports[0];
  EXPECT_NE(report.find("'GET_FONT' taken at"), std::string::npos) << report;
  EXPECT_NE(report.find("while holding 'GFX_HW'"), std::string::npos) << report;
  for (int line : {font_line, hw_line, inverted_line})
    EXPECT_NE(report.find("threads_lock_order_test.cpp:" + std::to_string(line)), std::string::npos)
        << line << " in " << report;

  OnThread({KD_MUTEX_GFX_HW, KD_MUTEX_GET_FONT});  // the same pair again is not reported twice
  EXPECT_EQ(g_reports.size(), 1u);
}

TEST_F(LockOrderTest, OrdersAreFollowedThroughChainsButNotThroughNesting) {
  struct Case {
    const char* name;
    std::vector<std::vector<int>> runs;  // each run on a thread of its own
    size_t reports;
  } cases[] = {
      {"the host's order", {{KD_MUTEX_GET_BITMAP, KD_MUTEX_SHARED_BITMAP, KD_MUTEX_GFX_HW, KD_MUTEX_RESOURCE_QUEUE,
                              KD_MUTEX_PRINT}}, 0},
      {"a lock taken again inside one taken after it", {{KD_MUTEX_PRINT, KD_MUTEX_GET_FONT, KD_MUTEX_PRINT}}, 0},
      {"a chain closed by a third thread",
       {{KD_MUTEX_GET_BITMAP, KD_MUTEX_GFX_HW}, {KD_MUTEX_GFX_HW, KD_MUTEX_RESOURCE_QUEUE},
        {KD_MUTEX_RESOURCE_QUEUE, KD_MUTEX_GET_BITMAP}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KDI_ForgetLockOrders();
    g_reports.clear();
    for (const std::vector<int>& run : c.runs) OnThread(run);
    EXPECT_EQ(g_reports.size(), c.reports);
  }
  ASSERT_FALSE(g_reports.empty());
  EXPECT_NE(g_reports.back().find("'GFX_HW' taken at"), std::string::npos) << g_reports.back();
  EXPECT_NE(g_reports.back().find("'RESOURCE_QUEUE' taken at"), std::string::npos) << g_reports.back();
}

}  // namespace
