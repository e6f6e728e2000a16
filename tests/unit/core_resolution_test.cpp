// Resolution selection, display-mode usability and display requests, from tables of desktops,
// supported-resolution lists and renderer mode lists.
#include <string>

#include "core/resolution.h"
#include "core_display_test_support.h"

using kalde_display_test::DisplayTest;
using kalde_display_test::Joined;

namespace {

// Tests how a display size is chosen, judged usable and requested. The fixture owns the resolution
// list that the core points to, and a fake renderer answers from a set of modes and counts its
// queries. Selection writes its choice to g_core.requested and returns whether it found one; a
// display request builds on that, checks the result and flags a reinitialisation or restores the
// running parameters. The tests therefore look at return values, requested sizes, query counts and
// log lines together.
struct SelectionCase {
  const char* name;
  int desktop_width, desktop_height;
  int native_width, native_height;
  const char* list;
  bool windowed;
  // Passed as the second argument of the selection; it turns off the search for a matching aspect
  // ratio, so list order decides.
  bool forcing;
  const char* forced_variant;
  // The full-screen sizes the fake renderer accepts; an empty set means it accepts none.
  std::vector<std::pair<int32_t, int32_t>> modes;
  // The expected return value. When false, the requested size must still be the 111x222 written
  // beforehand.
  bool selected;
  int width, height;  // the requested size afterwards
};

class ResolutionTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    program_.parameters.reference_width = 1024;
    program_.parameters.reference_height = 768;
    // Marker values that appear in no list, so an untouched request can be told from a selected
    // one.
    g_core.requested.width = 111;
    g_core.requested.height = 222;
  }
  void TearDown() override {
    // free accepts null, so tests that never call UseList need no special case.
    free(list_);
    DisplayTest::TearDown();
  }
  void UseList(const std::string& list) {
    // The core gets a pointer to this copy, not to the caller's string, so the copy must live
    // until the next list replaces it or the test ends.
    free(list_);
    list_ = strdup(list.c_str());
    g_core.supported_resolutions = list_;
  }
  char* list_ = nullptr;
};

TEST_F(ResolutionTest, SelectionFromTables) {
  std::string many;  // 32 entries that do not fit, then one that would
  // 800x600 in place 33 would fit the 1920x1080 desktop. The row that uses this list expects
  // 5000x4000, the windowed fallback to the smallest size seen, which shows that entry 33 was not
  // read.
  for (int i = 0; i < 32; ++i) many += "5000x4000,";
  many += "800x600";
  std::string too_long(520, '8');

  // In the first row the desktop aspect is 1.78; 800x600 has 1.33, 1280x720 matches, and 1600x900
  // matches equally well but comes later, so 1280x720 stays. In the second, a 1280x800 desktop
  // leaves at most 1230x730 for a window, so 1280x720 does not fit and is taken only as the
  // windowed fallback.
  const SelectionCase cases[] = {
      {"aspect pass: closest to the desktop wins, equal aspect does not replace", 1920, 1080, 0, 0,
       "800x600,1280x720,1600x900", true, false, nullptr, {}, true, 1280, 720},
      {"window too big for the desktop: the smallest seen, because windowed", 1280, 800, 0, 0, "1280x720", true, false,
       nullptr, {}, true, 1280, 720},
      {"native size unknown: the program's reference size", 1920, 1080, 0, 0, "*", true, false, nullptr, {}, true,
       1024, 768},
      {"native size known: '*' is the native size", 1920, 1080, 1366, 768, "1024x768,*", true, false, nullptr, {}, true,
       1366, 768},
      {"forced variant IOS/SMALL: its typical size without the renderer", 1920, 1080, 0, 0, "*", false, false,
       "IOS/SMALL", {}, true, 960, 640},
      {"forced variant IOS/LARGE", 1920, 1080, 0, 0, "*", false, false, "IOS/LARGE", {}, true, 1024, 768},
      {"forced variant ANDROID", 1920, 1080, 0, 0, "*", true, false, "ANDROID", {}, true, 854, 480},
      {"forced variant WEBOS/SMALL", 1920, 1080, 0, 0, "*", true, false, "WEBOS/SMALL", {}, true, 480, 320},
      {"forced variant WINDOWS/LARGE", 1920, 1080, 0, 0, "*", true, false, "WINDOWS/LARGE", {}, true, 1280, 720},
      {"forced variant unrecognised", 1920, 1080, 0, 0, "*", true, false, "TOASTER", {}, true, 800, 600},
      {"forced variant: the first entry, usable or not", 1280, 800, 0, 0, "4000x3000,800x600", true, false, "ANDROID",
       {}, true, 4000, 3000},
      {"fullscreen: the renderer's modes decide", 1920, 1080, 0, 0, "800x600,1024x768,1920x1080", false, false, nullptr,
       {{800, 600}, {1920, 1080}}, true, 1920, 1080},
      {"fullscreen: no mode fits, nothing is selected", 1920, 1080, 0, 0, "800x600,1024x768", false, false, nullptr,
       {{640, 480}}, false, 111, 222},
      {"forcing skips the aspect pass and takes the first entry", 1920, 1080, 0, 0, "800x600,1280x720", true, true,
       nullptr, {}, true, 800, 600},
      {"desktop unknown: the renderer decides even for windows", 0, 0, 0, 0, "2000x1500,1024x768", true, false, nullptr,
       {{1024, 768}}, true, 1024, 768},
      {"only the first 32 entries count", 1920, 1080, 0, 0, many.c_str(), true, false, nullptr, {}, true, 5000, 4000},
      {"a list of 512 characters or more is ignored", 1920, 1080, 0, 0, too_long.c_str(), true, false, nullptr, {},
       false, 111, 222},
      {"a list without a valid entry selects nothing (never 0x0)", 1920, 1080, 0, 0, "x,0x0,abc", true, false, nullptr,
       {}, false, 111, 222},
  };
  for (const SelectionCase& c : cases) {
    SCOPED_TRACE(c.name);
    g_screen.desktop_width = c.desktop_width;
    g_screen.desktop_height = c.desktop_height;
    g_screen.native_width = c.native_width;
    g_screen.native_height = c.native_height;
    g_core.requested.width = 111;
    g_core.requested.height = 222;
    g_core.forced_variant = const_cast<char*>(c.forced_variant);
    renderer_.modes = std::set<std::pair<int32_t, int32_t>>(c.modes.begin(), c.modes.end());
    // Cleared for each row, because the check below counts the queries of this row alone.
    renderer_.resolution_queries = 0;
    UseList(c.list);
    EXPECT_EQ(KDI_SelectOptimalResolution(c.windowed ? 1 : 0, c.forcing), c.selected);
    EXPECT_EQ(g_core.requested.width, c.width);
    EXPECT_EQ(g_core.requested.height, c.height);
    // The windowed flag has to match the argument even in rows that select nothing.
    EXPECT_EQ(g_core.requested.windowed, c.windowed ? 1 : 0);
    if (c.forced_variant) {
      // A forced variant stands for another device, so the modes of the real renderer must not be
      // consulted.
      EXPECT_EQ(renderer_.resolution_queries, 0);
    }
  }
  g_core.forced_variant = nullptr;
  // Three rows expect no selection: the full-screen one without a fitting mode, the overlong list
  // and the list without a valid entry.
  EXPECT_EQ(LogWith("No resolution found in KDI_SelectOptimalResolution!").size(), 3u) << Joined(Texts());
  EXPECT_EQ(LogWith("Device screen size not set. Using typical fallback resolution 960x640.").size(), 1u);
}

TEST_F(ResolutionTest, WithoutListNothingIsSelectedOrLogged) {
  g_core.supported_resolutions = nullptr;
  // Counting lines before and after shows that a missing list is silent, unlike a list in which
  // nothing is found.
  size_t lines = Texts().size();
  EXPECT_FALSE(KDI_SelectOptimalResolution(1, false));
  EXPECT_EQ(g_core.requested.width, 111);
  EXPECT_EQ(Texts().size(), lines);
}

TEST_F(ResolutionTest, AspectPassLogsItsChoice) {
  g_screen.desktop_width = 1920;
  g_screen.desktop_height = 1080;
  UseList("800x600,1280x720,1600x900");
  // An assertion that stops the test, since the log lines below mean nothing if the selection
  // failed.
  ASSERT_TRUE(KDI_SelectOptimalResolution(1, false));
  // 1920/1080 prints as 1.78 and 800/600 as 1.33. Each text must appear exactly once, so a
  // repeated search would fail too.
  for (const char* text : {"Selecting optimal resolution for windowed \n", "Desktop size 1920x1080.\n",
                           "Trying to find resolution with matching aspect ratio (1.78)",
                           "Trying 800x600 (aspect 1.33 vs desktop 1.78)\n",
                           "Closest supported aspect ratio is 1280x720 (aspect 1.78 vs desktop 1.78)\n",
                           "Selected 1280x720."}) {
    EXPECT_EQ(LogWith(text).size(), 1u) << text << "\n" << Joined(Texts());
  }
}

TEST_F(ResolutionTest, DisplayModeUsability) {
  g_screen.desktop_width = 1280;
  g_screen.desktop_height = 1024;
  renderer_.modes = {{800, 600}};
  // Windows must leave room for their frame on the desktop.
  EXPECT_TRUE(KDI_IsDisplayModeUsable(1230, 954, 1));
  EXPECT_FALSE(KDI_IsDisplayModeUsable(1231, 954, 1));
  EXPECT_FALSE(KDI_IsDisplayModeUsable(1230, 955, 1));
  EXPECT_EQ(renderer_.resolution_queries, 0);
  // Full screens ask the renderer.
  EXPECT_TRUE(KDI_IsDisplayModeUsable(800, 600, 0));
  EXPECT_FALSE(KDI_IsDisplayModeUsable(1024, 768, 0));
  EXPECT_EQ(LogWith("Requested resolution 800x600 (windowed=0) is supported.\n").size(), 1u);
  // The forced resolution is usable; others still follow the rules.
  g_core.force_resolution = 1;
  g_core.forced_width = 4000;
  g_core.forced_height = 3000;
  EXPECT_TRUE(KDI_IsDisplayModeUsable(4000, 3000, 1));
  // One pixel off the forced size brings the normal rules back, and 3001 is far above the 954
  // allowed for a window.
  EXPECT_FALSE(KDI_IsDisplayModeUsable(4000, 3001, 1));
  g_core.force_resolution = 0;
  // Without a renderer nothing runs full screen.
  g_rendimp = nullptr;
  // The same mode was accepted above while the renderer was there to confirm it.
  EXPECT_FALSE(KDI_IsDisplayModeUsable(800, 600, 0));
  // A forced variant can run anything.
  g_core.forced_variant = const_cast<char*>("ANDROID");
  // This passes with no renderer set and a size beyond the desktop, so the forced variant has to
  // be considered before either of them.
  EXPECT_TRUE(KDI_IsDisplayModeUsable(9999, 9999, 0));
  g_core.forced_variant = nullptr;
}

TEST_F(ResolutionTest, RequestDisplayChange) {
  g_screen.desktop_width = 1920;
  g_screen.desktop_height = 1080;
  UseList("800x600,1280x720");
  renderer_.modes = {{1280, 720}};
  // The running display mode, 640x480 in a window. A refused request must put these values back
  // into g_core.requested.
  g_render_parameters.width = 640;
  g_render_parameters.height = 480;
  g_render_parameters.windowed = 1;

  // Full screen: the selection's size, the flag set for the end of the frame.
  ProgramParameters asked = program_.parameters;
  asked.windowed = 0;
  // The request asks for 640x480 but gets 1280x720, the only list entry that the renderer supports
  // in full screen.
  EXPECT_TRUE(KD_RequestDisplayChange(asked));
  EXPECT_EQ(g_core.requested.width, 1280);
  EXPECT_EQ(g_core.requested.height, 720);
  EXPECT_EQ(g_core.requested.windowed, 0);
  EXPECT_EQ(g_core.reinit_requested, 1);
  EXPECT_EQ(LogWith("Attempting to reinitialize with parameters: 640x480 windowed=0\n").size(), 1u);
  EXPECT_EQ(LogWith("Selected resolution 1280x720\n").size(), 1u);

  // No full-screen mode at all: refused by the selection, and the request leaves no trace.
  g_core.reinit_requested = 0;
  renderer_.modes.clear();
  // The previous request left 1280x720 full screen in g_core.requested, so finding 640x480
  // windowed afterwards proves the restore.
  EXPECT_FALSE(KD_RequestDisplayChange(asked));
  EXPECT_EQ(g_core.reinit_requested, 0);
  EXPECT_EQ(g_core.requested.width, 640);
  EXPECT_EQ(g_core.requested.height, 480);
  EXPECT_EQ(g_core.requested.windowed, 1);
  // A refusal by the selection itself does not count as a failed request; the count rises only
  // when a selected size then turns out to be unavailable.
  EXPECT_EQ(KDI_FailedDisplayRequests(), 0);

  // The only size does not fit as a window either: refused after both tries, and counted.
  g_screen.desktop_width = 1280;
  g_screen.desktop_height = 800;
  UseList("1280x720");
  asked.windowed = 1;
  // The selection does return 1280x720 here, as the windowed fallback, but the usability check
  // turns it down: 1280 is wider than the 1230 that this desktop leaves for a window.
  EXPECT_FALSE(KD_RequestDisplayChange(asked));
  EXPECT_EQ(g_core.reinit_requested, 0);
  EXPECT_EQ(g_core.requested.width, 640);
  EXPECT_EQ(KDI_FailedDisplayRequests(), 1);
  EXPECT_EQ(LogWith("Requested resolution 1280x720 (windowed=1) not available.\n").size(), 1u);

  // A selection without a list (as with a forced resolution) refuses too.
  g_core.supported_resolutions = nullptr;
  // Differs from the running width of 640, so a request that was not undone would show in the
  // check below.
  asked.width = 320;
  EXPECT_FALSE(KD_RequestDisplayChange(asked));
  EXPECT_EQ(g_core.requested.width, 640);

  // A request that succeeds again resets the count.
  g_screen.desktop_width = 1920;
  g_screen.desktop_height = 1080;
  UseList("1280x720");
  // The desktop now leaves 1870x1010 for a window, so the same list that failed before succeeds.
  EXPECT_TRUE(KD_RequestDisplayChange(asked));
  EXPECT_EQ(KDI_FailedDisplayRequests(), 0);
  EXPECT_EQ(g_core.requested.width, 1280);

  // Windows of any size when all resolutions are allowed.
  g_core.allow_all_resolutions = 1;
  asked.windowed = 1;
  asked.width = 333;
  asked.height = 222;
  // 333x222 is in no list; with all resolutions allowed the requested size is taken as it is.
  EXPECT_TRUE(KD_RequestDisplayChange(asked));
  EXPECT_EQ(g_core.requested.width, 333);
  EXPECT_EQ(g_core.reinit_requested, 1);
  EXPECT_EQ(LogWith("Allowing all resolutions.\n").size(), 1u);

  // Without a renderer or a program there is nothing to change.
  g_rendimp = nullptr;
  EXPECT_FALSE(KD_RequestDisplayChange(asked));
  // The renderer is put back before the program is removed, so that each refusal has a single
  // cause.
  g_rendimp = &renderer_;
  g_program = nullptr;
  EXPECT_FALSE(KD_RequestDisplayChange(asked));
  g_program = &program_;
}

}  // namespace
