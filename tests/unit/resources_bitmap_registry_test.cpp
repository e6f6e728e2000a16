// The bitmap table against the recording renderer: sharing by name, reference counts,
// hibernation, the table's limits, pictures the program makes, frames and placeholders.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "resources/bitmap_hardware.h"
#include "resources/resource_queues.h"
#include "resources_test_support.h"

using kalde_resources_test::BitmapTest;
using kalde_resources_test::Lines;
using kalde_resources_test::WaitFor;

namespace {

// One row: a sequence of operations on one name ("G" GetBitmap, "L" LoadBitmap with CACHE_GPUMEM,
// "N" LoadBitmap with CACHE_NOTHING, "R" ReleaseBitmap) and the record after them.
struct CountCase {
  const char* steps;
  bool counting;
  bool kept;          // the record still has its name
  int16_t count;
  int16_t load_state;
  bool texture;       // the renderer holds a texture for it
  const char* popup;  // a popup the steps must have shown, or ""
};

// A get counts once per record and a load counts every time: GG ends at 1, LL and GL at 2. A
// release at 0 leaves the count at 0, so LRR runs 1, 0, 0 and earns its popup on the last step.
const CountCase kCountCases[] = {
    {"GG", true, true, 1, KD_LOAD_READY, true, ""},
    {"LL", true, true, 2, KD_LOAD_READY, true, ""},
    {"GL", true, true, 2, KD_LOAD_READY, true, ""},
    {"N", true, true, 0, KD_LOAD_NOT_LOADED, false, ""},
    {"LR", true, true, 0, KD_LOAD_NOT_LOADED, false, ""},           // hibernates
    {"LRL", true, true, 1, KD_LOAD_READY, true, ""},                // and wakes
    {"LLR", true, true, 1, KD_LOAD_READY, true, ""},
    {"GR", true, true, 0, KD_LOAD_NOT_LOADED, false, "too many times"},
    {"LRR", true, true, 0, KD_LOAD_NOT_LOADED, false, "reference count less than zero"},
    {"LLR", false, false, 0, KD_LOAD_FREE, false, ""},              // without counting one release frees
};

}  // namespace

// Each row replays its steps on the one file pic.png, compares the record, then frees it, so the
// next row starts from an empty position with no references left over.
TEST_F(BitmapTest, ReferenceCountsHibernationAndWakingFromATable) {
  StartRenderer();
  WritePicture("pic.png", 8, 8);
  for (const CountCase& row : kCountCases) {
    SCOPED_TRACE(std::string(row.steps) + (row.counting ? " counting" : " not counting"));
    program_.parameters.reference_counting = row.counting;
    // Holds the record the first step returned; R releases this pointer, and later gets and loads
    // must return it again.
    Bitmap* first = nullptr;
    for (const char* step = row.steps; *step; ++step) {
      Bitmap* got = nullptr;
      switch (*step) {
        case 'G': got = KD_GetBitmap("pic"); break;
        case 'L': got = KD_LoadBitmap("pic", CACHE_GPUMEM); break;
        case 'N': got = KD_LoadBitmap("pic", CACHE_NOTHING); break;
        case 'R': KD_ReleaseBitmap(first); break;
      }
      if (!got) continue;
      if (!first) first = got;
      EXPECT_EQ(got, first) << "one record per name, the same pointer after waking";
    }
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name != nullptr, row.kept);
    EXPECT_EQ(first->ref_count, row.count);
    EXPECT_EQ(first->load_state, row.load_state);
    EXPECT_EQ(first->hw.ready != 0, row.texture);
    EXPECT_EQ(first->pixels, nullptr) << "CACHE_GPUMEM keeps no pixels once uploaded";
    if (row.popup[0]) {
      EXPECT_EQ(PopupCount(row.popup), 1);
      EXPECT_EQ(ShownPopupCount(row.popup), 1) << "answered through the test mechanism";
    }
    // Nothing of this row stays for the next.
    program_.parameters.reference_counting = 0;
    // With counting switched off a single release frees the record whatever its count. The last
    // row has already freed it, so its name is null and no second release is made.
    if (first->name) KD_ReleaseBitmap(first);
    EXPECT_EQ(first->name, nullptr);
    folder_.WriteFile("popups.txt", "");
  }
  // bitmap_count covers the positions handed out so far, freed ones included, so it stays 1
  // although no record is live here.
  EXPECT_EQ(g_core.bitmap_count, 1) << "every row reused the one freed position";
}

TEST_F(BitmapTest, HibernationGivesTheTextureBackAndWakingLoadsAgain) {
  StartRenderer();
  WritePicture("hero.png", 16, 8);
  Bitmap* hero = KD_LoadBitmap("hero", CACHE_GPUMEM | CACHE_SYSMEM);
  ASSERT_NE(hero, nullptr);
  EXPECT_EQ(Take("UploadBitmap"), Lines{"UploadBitmap hero 16x8 texture 1"});
  EXPECT_NE(hero->pixels, nullptr);
  KD_ReleaseBitmap(hero);
  EXPECT_EQ(Take("ReleaseHardwareData"), Lines{"ReleaseHardwareData texture 1"});
  EXPECT_STREQ(hero->name, "hero");
  EXPECT_EQ(hero->pixels, nullptr);
  EXPECT_EQ(hero->cache_mode, CACHE_NOTHING);
  EXPECT_EQ(LogCount("Hibernating bitmap 'hero'.."), 1);
  EXPECT_EQ(KD_LoadBitmap("hero", CACHE_GPUMEM), hero);
  // The recorder numbers textures as they are made, so texture 2 shows a fresh upload after waking
  // and not the old texture kept.
  EXPECT_EQ(Take("UploadBitmap"), Lines{"UploadBitmap hero 16x8 texture 2"});
  EXPECT_EQ(hero->ref_count, 1);
}

TEST_F(BitmapTest, FindOnlyChangesNothing) {
  StartRenderer();
  WritePicture("a.png", 4, 4);
  // The file exists, so a normal load would succeed; find-only returns null because no record has
  // the name yet, and it makes none.
  EXPECT_EQ(KD_GetBitmapEx("a", CACHE_FIND_ONLY), nullptr);
  EXPECT_EQ(KD_LoadBitmap("a", CACHE_FIND_ONLY), nullptr);
  EXPECT_EQ(g_core.bitmap_count, 0);
  Bitmap* a = KD_LoadBitmap("a", CACHE_GPUMEM);
  EXPECT_EQ(KD_GetBitmapEx("a", CACHE_FIND_ONLY), a);
  EXPECT_EQ(KD_LoadBitmap("a", CACHE_FIND_ONLY), a);
  EXPECT_EQ(a->ref_count, 1);
  EXPECT_EQ(a->flags & KD_BITMAP_COUNTED_BY_GET, 0);
}

TEST_F(BitmapTest, TableOf768ThenAFreedPositionMakesRoom) {
  // Without counting, one release frees a position outright instead of hibernating it, which the
  // second half of the test relies on.
  program_.parameters.reference_counting = 0;
  std::vector<Bitmap*> records;
  for (int i = 0; i < KD_MAX_BITMAPS; ++i) {
    // CACHE_NOTHING registers the name without loading, so none of these entries needs a picture
    // file.
    records.push_back(KD_LoadBitmap(("n" + std::to_string(i)).c_str(), CACHE_NOTHING));
    ASSERT_NE(records.back(), nullptr) << i;
  }
  EXPECT_EQ(KD_LoadBitmap("one-too-many", CACHE_NOTHING), nullptr);
  EXPECT_EQ(KD_CreateBitmap("made", 4, 4, 0), nullptr);
  EXPECT_EQ(PopupCount(" ! Kalde out of free bitmaps."), 2);
  KD_ReleaseBitmap(records[100]);
  Bitmap* late = KD_LoadBitmap("one-too-many", CACHE_NOTHING);
  ASSERT_NE(late, nullptr);
  // Position 100 is the only gap, so the new name must land there; the count stays at the maximum
  // because freeing a position in the middle does not lower it.
  EXPECT_EQ(PositionOf(late), 100);
  EXPECT_EQ(g_core.bitmap_count, KD_MAX_BITMAPS);
}

TEST_F(BitmapTest, ReferenceCountIsCappedAndNamesAreRuled) {
  WritePicture("ui/x.png", 2, 2);
  g_print_reference_count_changes = true;
  Bitmap* x = KD_LoadBitmap("/ui/x", CACHE_SYSMEM);
  g_print_reference_count_changes = false;
  ASSERT_NE(x, nullptr);
  // The leading slash is reported and then removed, so /ui/x and ui/x share one record.
  EXPECT_STREQ(x->name, "ui/x");
  EXPECT_EQ(PopupCount("Bitmap '/ui/x' name path starting with '/'. Not allowed."), 1);
  EXPECT_EQ(LogCount("'ui/x' ref count = 1"), 1);
  for (int i = 0; i < 4100; ++i) KD_LoadBitmap("ui/x", CACHE_SYSMEM);
  // The first load leaves 1, so 4095 of the 4100 repeats reach 4096 and the remaining 5 each hit
  // the cap and show the popup.
  EXPECT_EQ(x->ref_count, 4096);
  EXPECT_EQ(PopupCount("Bitmap 'ui/x' reference count suspiciously high: capping at 4096."), 5) << "every load past it";
}

TEST_F(BitmapTest, PlaceholdersAreNeverLoadedCountedOrReleased) {
  StartRenderer();
  Bitmap* none = KD_GetBitmap(nullptr);
  ASSERT_NE(none, nullptr);
  EXPECT_STREQ(none->name, "!NONE");
  Bitmap* dummy = KD_LoadBitmap("!dummy", CACHE_GPUMEM);
  EXPECT_EQ(KD_GetBitmap("!dummy"), dummy);
  EXPECT_EQ(KD_LoadBitmap("!dummy", CACHE_GPUMEM | CACHE_SYSMEM), dummy);
  KD_ReleaseBitmap(dummy);
  KD_SetBitmapCacheMode(dummy, CACHE_SYSMEM);
  EXPECT_STREQ(dummy->name, "!dummy");
  // The 1 comes from the first load; the get, the second load and the release after it all left it
  // alone.
  EXPECT_EQ(dummy->ref_count, 1);
  EXPECT_EQ(dummy->load_state, KD_LOAD_NOT_LOADED);
  EXPECT_EQ(dummy->cache_mode, CACHE_NOTHING);
  EXPECT_EQ(Take("UploadBitmap"), Lines{});
  EXPECT_EQ(PopupCount("Unable to load"), 0);
}

TEST_F(BitmapTest, CreateBitmapRefusesImpossibleSizes) {
  // 40000x1 fails on its side, since its 40,000 pixels are fewer than those of the 300x200 target
  // created further down. 16384x16384 would need 268,435,456 pixels, 1 GiB at four bytes each.
  const int32_t sizes[][2] = {{0, 10}, {10, 0}, {-4, 10}, {40000, 1}, {16384, 16384}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]));
    EXPECT_EQ(KD_CreateBitmap("bad", size[0], size[1], 0), nullptr);
  }
  EXPECT_EQ(LogCount("KD_CreateBitmap: bitmap 'bad' can't be"), 5);
  EXPECT_EQ(g_core.bitmap_count, 0);
}

TEST_F(BitmapTest, CreatedPicturesAreSharedByNameAcrossGapsAndFreedCompletely) {
  StartRenderer();
  Bitmap* a = KD_CreateBitmap("a", 20, 10, KD_BITMAP_KIND_PLAIN);
  Bitmap* b = KD_CreateBitmap("b", 8, 8, KD_BITMAP_KIND_PLAIN);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->cache_mode, CACHE_SYSMEM | CACHE_GPUMEM);
  EXPECT_EQ(a->load_state, KD_LOAD_READY);
  EXPECT_EQ(a->pack_mode, NO_PADDING);
  EXPECT_EQ(a->flags & KD_BITMAP_RELOADABLE, 0);
  // Index 199 is the last pixel, 20 * 10 - 1, so the check reaches the far end of the buffer.
  EXPECT_EQ(a->pixels[199], 0u) << "transparent black until the program fills it";
  // Creating alone uploads nothing; the program fills the pixels first and then asks for the
  // upload here.
  KD_RefreshBitmap(a);
  EXPECT_EQ(Take("UploadBitmap"), Lines{"UploadBitmap a 20x10 texture 1"});

  // Not reloadable: released to 0 it is freed completely and its position is a gap.
  KD_ReleaseBitmap(a);
  EXPECT_EQ(a->name, nullptr);
  EXPECT_EQ(a->pixels, nullptr);
  EXPECT_EQ(a->load_state, KD_LOAD_FREE);
  EXPECT_EQ(Take("ReleaseHardwareData"), Lines{"ReleaseHardwareData texture 1"});
  // The name after the gap is still found; a new name fills the gap.
  EXPECT_EQ(KD_CreateBitmap("b", 8, 8, KD_BITMAP_KIND_PLAIN), b);
  EXPECT_EQ(b->ref_count, 2);
  EXPECT_EQ(KD_CreateBitmap("b", 0, 0, KD_BITMAP_KIND_PLAIN), b) << "the name is found before any size check";
  EXPECT_EQ(b->ref_count, 3);
  Bitmap* c = KD_CreateBitmap("c", 4, 4, KD_BITMAP_KIND_PLAIN);
  // c gets the record a had, so a pointer kept after the final release would now show another
  // picture.
  EXPECT_EQ(c, a);
  EXPECT_EQ(g_core.bitmap_count, 2);
  Bitmap* shot = KD_CreateBitmap("", 4, 4, KD_BITMAP_KIND_PLAIN);
  EXPECT_NE(KD_CreateBitmap("", 4, 4, KD_BITMAP_KIND_PLAIN), shot) << "unnamed pictures are each their own";
  EXPECT_TRUE(KD_SaveBitmap(b, "user://b.png", 90));
  EXPECT_TRUE(folder_.Exists("user/b.png"));
}

TEST_F(BitmapTest, CreatedPictureGivesUpItsTextureAndDrawsAgain) {
  StartRenderer();
  Bitmap* picture = KD_CreateBitmap("picture", 8, 8, KD_BITMAP_KIND_PLAIN);
  // A created picture has no file to load again, so dropping every cache mode keeps the pixels and
  // the ready state.
  KD_SetBitmapCacheMode(picture, CACHE_NOTHING);
  EXPECT_NE(picture->pixels, nullptr);
  EXPECT_EQ(picture->load_state, KD_LOAD_READY);
  KD_SetBitmapCacheMode(picture, CACHE_GPUMEM);
  EXPECT_EQ(Take("UploadBitmap"), Lines{"UploadBitmap picture 8x8 texture 1"});
  EXPECT_EQ(picture->hw.ready, 1);
  EXPECT_NE(picture->pixels, nullptr) << "its only copy";

  // The same from another thread: the next frame's drain uploads it and keeps the pixels too.
  KD_SetBitmapCacheMode(picture, CACHE_NOTHING);
  std::thread([&] { KD_SetBitmapCacheMode(picture, CACHE_GPUMEM); }).join();
  // From a worker thread the cache change only queues the upload. The thread has already been
  // joined, so the texture is missing because the drain has not run, not because of timing.
  EXPECT_EQ(picture->hw.ready, 0);
  KDI_DrainResourceQueues();
  EXPECT_EQ(picture->hw.ready, 1);
  EXPECT_NE(picture->pixels, nullptr) << "its only copy";
}

TEST_F(BitmapTest, HibernationAndALoadOnAnotherThreadNeverLeaveAHeldBitmapEmpty) {
  StartRenderer();
  WritePicture("held.png", 4, 4);
  Bitmap* held = KD_LoadBitmap("held", CACHE_GPUMEM);
  ASSERT_EQ(held->hw.ready, 1);
  // The bitmaps' lock is held here, as by a worker loading another picture: the release that
  // takes the count to 0 stops where it hibernates, and a load of the name comes in just then.
  KD_LockMutex(held->lock);
  std::thread releaser([&] { KD_ReleaseBitmap(held); });
  // The result is stored and asserted only after both joins: leaving the test here would destroy
  // joinable threads, which terminates the process, with the lock still held.
  bool counted_down = WaitFor([&] { return __atomic_load_n(&held->ref_count, __ATOMIC_ACQUIRE) == 0; });
  std::atomic<bool> loaded{false};
  std::thread loader([&] {
    KD_LoadBitmap("held", CACHE_GPUMEM);
    loaded = true;
  });
  // A load that could pass the hibernation in progress does so at once; one that waits for it
  // is let through when the lock is given back.
  WaitFor([&] { return loaded.load(); }, 500);
  KD_UnlockMutex(held->lock);
  releaser.join();
  loader.join();
  ASSERT_TRUE(counted_down);
  // A texture asked for by the loader thread is uploaded only when this thread drains the queues.
  KDI_DrainResourceQueues();
  // The release takes the count from 1 to 0 before the loader starts, so the load alone accounts
  // for this 1.
  EXPECT_EQ(held->ref_count, 1);
  EXPECT_EQ(held->cache_mode, CACHE_GPUMEM);
  EXPECT_EQ(held->load_state, KD_LOAD_READY);
  EXPECT_EQ(held->hw.ready, 1) << "held by the load, so drawn";
}

TEST_F(BitmapTest, RenderTargetsGetTheirTextureAndReleasingTheCurrentOneWarns) {
  StartRenderer();
  Bitmap* target = KD_CreateBitmap("target", 300, 200, KD_BITMAP_KIND_RENDER_TARGET);
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(Take("CreateRenderTarget"), Lines{"CreateRenderTarget target 300x200 texture 1"});
  EXPECT_EQ(target->hw.ready, 1);
  EXPECT_EQ(target->cache_mode, CACHE_NOTHING);
  g_core.render_target = target;
  KD_ReleaseBitmap(target);
  EXPECT_EQ(PopupCount("KD_ReleaseBitmap: Releasing current render target bitmap 'target' is not allowed."), 1);
  // The popup only warns: the release still goes through and the record is freed.
  EXPECT_EQ(target->name, nullptr);
}

TEST_F(BitmapTest, SetBitmapFrameWrapsTheIndex) {
  Bitmap* walk = KD_LoadBitmap("!walk", CACHE_NOTHING);
  // These frames live on the stack and are only lent to the record, so they are detached again
  // before the test ends.
  Bitmap frames[5] = {};
  for (int i = 0; i < 5; ++i) {
    frames[i].width = 10 + i;
    frames[i].hw.u1 = 0.1f * i;
  }
  frames[2].flags = KD_BITMAP_HAS_ALPHA;
  walk->frames = frames;
  walk->frame_count = 5;
  // Negative indexes show frame 0 and do not wrap: -3 wrapped over 5 frames would be frame 2, with
  // width 12.
  KD_SetBitmapFrame(walk, -3);
  EXPECT_EQ(walk->width, 10);
  // 7 % 5 = 2, and frame 2 has width 12, u1 0.2 and the only alpha flag.
  KD_SetBitmapFrame(walk, 7);
  EXPECT_EQ(walk->width, 12);
  EXPECT_FLOAT_EQ(walk->hw.u1, 0.2f);
  EXPECT_EQ(walk->flags & KD_BITMAP_HAS_ALPHA, KD_BITMAP_HAS_ALPHA);
  walk->frames = nullptr;
  walk->frame_count = 0;
  KD_SetBitmapFrame(walk, 1);
  EXPECT_EQ(walk->width, 12) << "a plain bitmap has no frames to show";
}

TEST_F(BitmapTest, OverReleasePopupsCanBeSilenced) {
  StartRenderer();
  WritePicture("p.png", 2, 2);
  // features takes a non-const pointer, so the literal is cast and lent for the time of the
  // releases; it must not be written through, and it is taken back before the checks.
  g_core.features = const_cast<char*>("DISABLE_REFERENCE_COUNT_ERROR_POPUPS");
  Bitmap* p = KD_GetBitmap("p");
  KD_ReleaseBitmap(p);
  // With popups allowed, the first release of a bitmap only fetched by a get reports "too many
  // times", and this second one "less than zero".
  KD_ReleaseBitmap(p);
  g_core.features = nullptr;
  EXPECT_EQ(p->ref_count, 0);
  EXPECT_EQ(PopupCount("too many times"), 0);
  EXPECT_EQ(PopupCount("less than zero"), 0);
}
