// Renderer work from other threads goes through the resource queues and is done by the main
// thread's drain, at most about 50 ms of uploads per frame; a new renderer gets every bitmap again.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "draw/transform.h"
#include "resources/resource_queues.h"
#include "resources_test_support.h"

using kalde_resources_test::BitmapTest;
using kalde_resources_test::Lines;
using kalde_resources_test::WaitFor;

namespace {

using Clock = std::chrono::steady_clock;

// The cast drops fractions, so 79.9 ms counts as 79.
int64_t MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Relies on the recorder putting "[thread" into lines for calls made off the main thread. An empty
// list gives false, so a caller that also needs calls to have happened must check for them
// separately.
bool AnyFromAnotherThread(const Lines& lines) {
  for (const std::string& line : lines)
    if (line.find("[thread") != std::string::npos) return true;
  return false;
}

}  // namespace

// The main thread plays the frame loop: each pass drains once, then reads the upload lines that
// this one drain added to the record. The limits checked at the end follow from the 20 ms delay
// given to the renderer.
TEST_F(BitmapTest, FortyWorkerLoadsAreDrainedOverSeveralFramesWithinTheBudget) {
  constexpr int kCount = 40, kReleased = 7, kUploadMs = 20;
  StartRenderer("upload_delay " + std::to_string(kUploadMs));
  for (int i = 0; i < kCount; ++i) WritePicture("big/" + std::to_string(i) + ".png", 256, 256, 0xFF000000u + uint32_t(i));

  // The worker loads ten and releases one of them while it is still queued; then, while the
  // main thread drains, it loads the rest.
  std::vector<Bitmap*> bitmaps(kCount, nullptr);
  // The worker fills the plain vector without a lock. That works because the main thread reads the
  // entries only after join, and these two flags carry the progress until then.
  std::atomic<bool> first_ten{false}, all_loaded{false};
  std::thread worker([&] {
    for (int i = 0; i < kCount; ++i) {
      bitmaps[i] = KD_LoadBitmap(("big/" + std::to_string(i)).c_str(), CACHE_GPUMEM);
      // Comes before first_ten is set, and the main thread does not drain until it sees that flag.
      // Bitmap 7 is therefore still queued when it is released, which makes the log count of
      // exactly 1 dependable.
      if (i == kReleased) KD_ReleaseBitmap(bitmaps[i]);
      if (i == 9) first_ten = true;
    }
    all_loaded = true;
  });
  while (!first_ten) Sleep(1);
  EXPECT_EQ(LogCount("Bitmap 'big/7' still in hardware upload queue. Removing it."), 1);

  int frames = 0, most_per_frame = 0;
  int64_t longest_ms = 0;
  Clock::time_point give_up = Clock::now() + std::chrono::seconds(30);
  while (Clock::now() < give_up) {
    // Read before the drain: once it is true nothing more can be queued, so an empty queue after
    // the drain means the work is finished. The test on it also keeps the count from being read
    // while the worker may still change it.
    bool worker_done = all_loaded;
    Clock::time_point start = Clock::now();
    KDI_DrainResourceQueues();
    longest_ms = std::max(longest_ms, MillisecondsSince(start));
    Lines uploads = Take("UploadBitmap");
    EXPECT_FALSE(AnyFromAnotherThread(uploads));
    // Passes that found nothing to upload are not counted, so a slow worker cannot inflate the
    // frame count.
    if (!uploads.empty()) ++frames;
    most_per_frame = std::max(most_per_frame, static_cast<int>(uploads.size()));
    if (worker_done && g_core.upload_queue.count == 0) break;
    Sleep(2);
  }
  worker.join();
  EXPECT_EQ(g_core.upload_queue.count, 0);
  // 20 ms each: the third upload passes the 50 ms budget and ends the frame.
  EXPECT_LE(most_per_frame, 3);
  // 39 bitmaps remain to upload after the release; at three per frame they need at least 39 / 3 =
  // 13 frames.
  EXPECT_GE(frames, (kCount - 1) / 3);
  EXPECT_LT(longest_ms, 50 + kUploadMs + 60) << "one upload past the budget at most, with room for a busy machine";
  for (int i = 0; i < kCount; ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(bitmaps[i], nullptr);
    EXPECT_EQ(bitmaps[i]->hw.ready, i == kReleased ? 0 : 1);
    EXPECT_EQ(bitmaps[i]->pixels, nullptr) << "CACHE_GPUMEM: the pixels go once uploaded";
  }
  EXPECT_EQ(bitmaps[kReleased]->ref_count, 0);
  EXPECT_EQ(LogCount("ResourceQueue unpacking"), 0);
}

TEST_F(BitmapTest, OtherThreadsHandTheirRendererWorkToTheMainThread) {
  StartRenderer();
  WritePicture("tile.png", 16, 16);
  Bitmap* tile = KD_LoadBitmap("tile", CACHE_GPUMEM);
  ASSERT_EQ(tile->hw.ready, 1);
  Take("");
  Bitmap* target = nullptr;
  std::thread([&] {
    target = KD_CreateBitmap("target", 64, 32, KD_BITMAP_KIND_RENDER_TARGET);
    KD_ReleaseBitmap(tile);  // hibernates: its texture is queued for release
    // The setting is global. Changing it here is in order because the main thread is waiting in
    // join, and it is put back before the thread ends.
    program_.parameters.reference_counting = 0;
    KD_ReleaseBitmap(target);  // a full release is for the main thread only
    program_.parameters.reference_counting = 1;
  }).join();
  // rfind with position 0 matches only at the start of the line, so it is a prefix test.
  for (const std::string& line : Take("")) EXPECT_EQ(line.rfind("IsThreadSafe", 0), 0u) << line;
  EXPECT_EQ(tile->hw.ready, 0) << "nothing draws with a texture on its way out";
  ASSERT_NE(target, nullptr);
  EXPECT_STREQ(target->name, "target");
  EXPECT_EQ(ShownPopupCount("without reference counting is not possible"), 0) << "only the main thread shows dialogs";
  KDI_ShowPendingPopups();
  EXPECT_EQ(ShownPopupCount("KD_ReleaseBitmap 'target' without reference counting is not possible from non-main thread."), 1);

  KDI_DrainResourceQueues();
  // The worker asked for the target first and released the tile second, yet the release is
  // expected first: the drain handles releases ahead of uploads.
  EXPECT_EQ(Take(""), (Lines{"ReleaseHardwareData texture 1", "CreateRenderTarget target 64x32 texture 2"}));
  EXPECT_EQ(LogCount("Freeing bitmap hardware data 16x16."), 1);
  EXPECT_EQ(target->hw.ready, 1);

  // A texture still queued for release when the renderer stops is released before it stops.
  KD_LoadBitmap("tile", CACHE_GPUMEM);
  // Texture 2 belongs to the target, so the reloaded tile has texture 3. No drain follows, which
  // leaves that release to the shutdown.
  std::thread([&] { KD_ReleaseBitmap(tile); }).join();
  Take("");
  KDI_ShutdownRenderer();
  EXPECT_EQ(Take(""), (Lines{"ReleaseHardwareData texture 2", "ReleaseHardwareData texture 3", "Shutdown"}));
}

TEST_F(BitmapTest, ANewRendererGetsEveryBitmapThatIsNotHibernating) {
  StartRenderer();
  WritePicture("a.png", 4, 4);
  WritePicture("sleeper.png", 4, 4);
  WritePicture("woken.png", 4, 4);
  Bitmap* a = KD_LoadBitmap("a", CACHE_GPUMEM);
  Bitmap* sleeper = KD_LoadBitmap("sleeper", CACHE_GPUMEM);
  KD_ReleaseBitmap(sleeper);
  // Woken by GetBitmap, which counts once per record: loaded and drawn with a count of 0.
  Bitmap* woken = KD_GetBitmap("woken");
  KD_ReleaseBitmap(woken);
  // The second get loads the bitmap again but leaves the count at 0, so a count of 0 alone does
  // not tell a hibernating bitmap from one in use.
  ASSERT_EQ(KD_GetBitmap("woken"), woken);
  ASSERT_EQ(woken->ref_count, 0);
  ASSERT_EQ(woken->hw.ready, 1);
  Bitmap* target = KD_CreateBitmap("target", 32, 32, KD_BITMAP_KIND_RENDER_TARGET);
  Bitmap* picture = KD_CreateBitmap("picture", 8, 8, KD_BITMAP_KIND_PLAIN);
  KD_RefreshBitmap(picture);
  KDI_ShutdownRenderer();
  for (Bitmap* bitmap : {a, woken, target, picture}) EXPECT_EQ(bitmap->hw.ready, 0);
  Take("");
  // No drain follows, so the start of the renderer must itself bring the bitmaps back.
  ASSERT_TRUE(KDI_InitRenderer());
  Lines calls = Take("");
  // Three are a, woken and picture. The target is recorded as CreateRenderTarget instead, and a
  // fourth upload would mean the sleeper was wrongly included.
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& line) { return line.rfind("UploadBitmap", 0) == 0; }), 3);
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                          [](const std::string& line) { return line.rfind("CreateRenderTarget target 32x32", 0) == 0; }),
            1);
  for (Bitmap* bitmap : {a, woken, target, picture}) EXPECT_EQ(bitmap->hw.ready, 1) << bitmap->name;
  EXPECT_EQ(sleeper->hw.ready, 0);
  EXPECT_EQ(sleeper->load_state, KD_LOAD_NOT_LOADED);
}

TEST_F(BitmapTest, TheDrainLeavesBitmapsWhoseLockAWorkerHoldsForALaterFrame) {
  StartRenderer();
  WritePicture("small.png", 4, 4);
  Bitmap* small = nullptr;
  // Loading on a worker and joining it leaves the bitmap loaded but its upload still queued, the
  // state this test starts from.
  std::thread([&] { small = KD_LoadBitmap("small", CACHE_GPUMEM); }).join();
  ASSERT_TRUE(KDI_IsUploadQueued(small));

  // A worker holds the bitmaps' lock, as it does while it decodes a large picture.
  std::atomic<bool> holding{false}, let_go{false}, gave_back{false};
  std::thread worker([&] {
    KD_LockMutex(small->lock);
    holding = true;
    // If the drain blocked on the lock, let_go would never be set in time. The wait then ends
    // after 5 seconds, and the test fails instead of hanging.
    WaitFor([&] { return let_go.load(); }, 5000);
    // Set before the unlock, so a drain that had to wait for the lock cannot return without this
    // being true.
    gave_back = true;
    KD_UnlockMutex(small->lock);
  });
  ASSERT_TRUE(WaitFor([&] { return holding.load(); }));
  KDI_DrainResourceQueues();
  EXPECT_FALSE(gave_back) << "the drain waited for the worker";
  EXPECT_TRUE(KDI_IsUploadQueued(small));
  EXPECT_EQ(small->hw.ready, 0);
  let_go = true;
  worker.join();

  KDI_DrainResourceQueues();
  EXPECT_FALSE(KDI_IsUploadQueued(small));
  EXPECT_EQ(small->hw.ready, 1);
}

TEST_F(BitmapTest, AWorkerReleasingTheCurrentTargetLeavesTheSwitchToTheMainThread) {
  StartRenderer();
  Bitmap* target = KD_CreateBitmap("target", 32, 32, KD_BITMAP_KIND_RENDER_TARGET);
  // Creating under an existing name returns the same record and adds a reference, so the worker's
  // release leaves one and the target stays alive.
  ASSERT_EQ(KD_CreateBitmap("target", 32, 32, KD_BITMAP_KIND_RENDER_TARGET), target);
  ASSERT_TRUE(KD_SetRenderTarget(target));
  int32_t top = g_core.transform_top;
  Take("");

  std::thread([&] { KD_ReleaseBitmap(target); }).join();
  EXPECT_FALSE(AnyFromAnotherThread(Take(""))) << "the renderer is not called from the worker";
  EXPECT_EQ(g_core.render_target, target);
  EXPECT_EQ(g_core.transform_top, top) << "the main thread's transforms are left alone";
  EXPECT_EQ(target->ref_count, 1);
  KDI_ShowPendingPopups();
  EXPECT_EQ(ShownPopupCount("Releasing current render target bitmap 'target' is not allowed."), 1);

  KDI_DrainResourceQueues();
  EXPECT_EQ(g_core.render_target, nullptr);
  // Setting the target pushed one transform level; switching back to none takes it off again.
  EXPECT_EQ(g_core.transform_top, top - 1);
  Lines calls = Take("");
  EXPECT_FALSE(AnyFromAnotherThread(calls));
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "SetRenderTarget null"), 1);

  // A request the main thread has overtaken (it switched itself) is dropped.
  ASSERT_EQ(KD_CreateBitmap("target", 32, 32, KD_BITMAP_KIND_RENDER_TARGET), target);
  ASSERT_TRUE(KD_SetRenderTarget(target));
  std::thread([&] { KD_ReleaseBitmap(target); }).join();
  // Switching away and back makes the same target current again, so comparing pointers alone would
  // not show that the worker's request is out of date.
  ASSERT_TRUE(KD_SetRenderTarget(nullptr));
  ASSERT_TRUE(KD_SetRenderTarget(target));
  Take("");
  KDI_DrainResourceQueues();
  EXPECT_EQ(g_core.render_target, target);
  // Leaves no current target behind for TearDown, which releases the bitmaps.
  ASSERT_TRUE(KD_SetRenderTarget(nullptr));
}
