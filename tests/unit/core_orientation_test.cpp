// Orientation, autoscaling, the letterbox and the screen transform.
#include <cmath>
#include <string>

#include "core/frame.h"
#include "core/resolution.h"
#include "core_display_test_support.h"

using kalde_display_test::DisplayTest;
using kalde_display_test::Joined;
using kalde_display_test::Note;

namespace {

// Drives the orientation and autoscaling code through shared globals: a test fills g_core,
// g_screen and the program's parameters, calls the KDI function and checks the fields and log
// lines it leaves behind. Transforms are checked by mapping single points through the matrix, and
// the letterbox by replacing drawing entries of the kd table with ones that write to a journal.
// Because those replacements go into the global table, the fixture copies it after the base set-up
// and puts it back before the base tear-down.
class OrientationTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    saved_table_ = g_kd_table;
  }
  void TearDown() override {
    g_kd_table = saved_table_;
    DisplayTest::TearDown();
  }

  // Drawing operations of the kd table note their calls instead of drawing.
  void NoteDrawing() {
    // Lambdas without captures convert to the plain function pointers the table holds. Each call
    // becomes one line of text, so a test can compare order and arguments together.
    g_kd_table.SetAlpha = [](float alpha) { Note("SetAlpha %g", alpha); };
    g_kd_table.SetColor = [](float r, float g, float b) { Note("SetColor %g %g %g", r, g, b); };
    g_kd_table.SetBlendMode = [](int32_t mode) { Note("SetBlendMode %d", static_cast<int>(mode)); };
    g_kd_table.DrawRect = [](float x, float y, float w, float h) { Note("DrawRect %g %g %g %g", x, y, w, h); };
  }

  // Where the screen transform puts a program point.
  static std::pair<float, float> Map(const float* m, float x, float y) {
    // The matrix is read row by row with the translation in the fourth column, m[3] and m[7]. The
    // z terms are left out because program points lie at z = 0.
    return {m[0] * x + m[1] * y + m[3], m[4] * x + m[5] * y + m[7]};
  }

  KdTable saved_table_{};
};

// One row of the table: the fields down to native_height are inputs, the rest are the values
// expected after the call.
struct OrientationCase {
  const char* name;
  int reference_width, reference_height;
  int program_width, program_height;
  int desktop_width, desktop_height;
  // When set, the buffer keeps its size and the program adapts to it; otherwise the buffer is
  // expected to take the program's size.
  bool native_fixed;
  int native_width, native_height;
  // Afterwards:
  int mode, current, native_orientation;
  int width, height, native_result_width, native_result_height;
  bool override_flag;
};

TEST_F(OrientationTest, ResolveOrientationFromTables) {
  // The modes combine the single orientations: 12 is 4 + 8, the landscape pair, and 3 is 1 + 2,
  // the portrait pair. The mode follows the reference size, not the program's size: the last row
  // has a 640x480 program but a 480x800 reference, and expects 3.
  const OrientationCase cases[] = {
      {"landscape program on a landscape desktop", 1024, 768, 800, 600, 1920, 1080, false, 0, 0, 12, 8, 4, 800, 600, 800,
       600, false},
      {"portrait program: the native orientation follows the program's size", 480, 800, 480, 800, 1920, 1080, false, 0,
       0, 3, 1, 1, 480, 800, 480, 800, false},
      {"fixed portrait buffer, landscape program: the buffer turned", 1024, 768, 640, 480, 1920, 1080, true, 480, 800,
       12, 8, 1, 800, 480, 480, 800, true},
      {"fixed landscape buffer: the program gets it as it is", 480, 800, 640, 480, 1920, 1080, true, 1280, 720, 3, 1, 4,
       1280, 720, 1280, 720, true},
  };
  for (const OrientationCase& c : cases) {
    SCOPED_TRACE(c.name);
    program_.parameters.reference_width = c.reference_width;
    program_.parameters.reference_height = c.reference_height;
    program_.parameters.width = c.program_width;
    program_.parameters.height = c.program_height;
    g_screen.desktop_width = c.desktop_width;
    g_screen.desktop_height = c.desktop_height;
    g_screen.native_fixed = c.native_fixed ? 1 : 0;
    g_screen.native_width = c.native_width;
    g_screen.native_height = c.native_height;
    // The fixed-buffer rows leave this flag set, so it is cleared before each row to keep the rows
    // independent.
    g_core.parameter_override = 0;
    KDI_ResolveOrientation();
    EXPECT_EQ(g_core.orientation_mode, c.mode);
    EXPECT_EQ(g_core.current_orientation, c.current);
    // Target equal to current means that no turn is pending after resolving.
    EXPECT_EQ(g_core.target_orientation, c.current);
    EXPECT_EQ(static_cast<int>(g_screen.native_orientation), c.native_orientation);
    EXPECT_EQ(program_.parameters.width, c.width);
    EXPECT_EQ(program_.parameters.height, c.height);
    EXPECT_EQ(g_screen.native_width, c.native_result_width);
    EXPECT_EQ(g_screen.native_height, c.native_result_height);
    EXPECT_EQ(g_core.parameter_override != 0, c.override_flag);
  }
  // The log gathers lines from all four rows. Rows two and four have a portrait program, and rows
  // one and four a landscape buffer, hence two of each.
  EXPECT_EQ(LogWith("Program orientation: PORTRAIT.").size(), 2u) << Joined(Texts());
  EXPECT_EQ(LogWith("Native device screen buffer orientation: LANDSCAPE.").size(), 2u);
}

TEST_F(OrientationTest, ProgramSizeZeroTakesTheDisplaySize) {
  program_.parameters.width = 0;
  program_.parameters.height = 600;
  g_core.display_width = 1024;
  g_core.display_height = 700;
  g_screen.native_width = 0;
  KDI_ResolveOrientation();
  EXPECT_EQ(program_.parameters.width, 1024);
  // One zero dimension replaces both: the height was a valid 600 and still becomes the display's
  // 700.
  EXPECT_EQ(program_.parameters.height, 700);
  EXPECT_EQ(g_screen.native_width, 1024);
  EXPECT_EQ(LogWith("Important parameter is 0: width=0 height=600 override=0. Forcing override.").size(), 1u);
  EXPECT_EQ(LogWith("Parameters after override: width=1024 height=700 override=0.").size(), 1u);
}

TEST_F(OrientationTest, NamesRotationsAndTheEasedChange) {
  EXPECT_STREQ(KDI_OrientationName(1), "PORTRAIT");
  EXPECT_STREQ(KDI_OrientationName(2), "PORTRAIT");
  EXPECT_STREQ(KDI_OrientationName(4), "LANDSCAPE");
  EXPECT_STREQ(KDI_OrientationName(8), "LANDSCAPE");
  // 3 is the portrait pair, not a single orientation, so it has no name.
  EXPECT_STREQ(KDI_OrientationName(3), "UNKNOWN");
  EXPECT_EQ(KDI_OrientationRotation(1), 0.0f);
  EXPECT_EQ(KDI_OrientationRotation(2), 180.0f);
  EXPECT_EQ(KDI_OrientationRotation(4), -90.0f);
  EXPECT_EQ(KDI_OrientationRotation(8), 90.0f);

  // A plug-in turns the screen from portrait to landscape-left over one second.
  g_core.current_orientation = 1;
  g_core.target_orientation = 4;
  g_core.orientation_duration = 1.0f;
  g_core.orientation_timer = 0.0f;
  KDI_AdvanceOrientationChange(0.5f);
  KDI_UpdateScreenOrientation();
  // Half way in time is not half way in angle: sin(45 degrees) is 0.707, times pi/2 is 1.111, and
  // 1 - cos(1.111) is about 0.556, so the screen stands near -50 degrees instead of -45.
  double eased = 1.0 - std::cos(std::sin(0.5 * 1.5707963267948966) * 1.5707963267948966);
  EXPECT_NEAR(g_core.screen_rotation, -90.0 * eased, 1e-4);
  EXPECT_EQ(g_core.orientation_mode, 12);
  // The second half second reaches the duration of 1.0, which makes the target current and resets
  // the timer. The rotation is then exactly -90, with no easing left in it.
  KDI_AdvanceOrientationChange(0.5f);
  EXPECT_EQ(g_core.current_orientation, 4);
  EXPECT_EQ(g_core.orientation_timer, 0.0f);
  KDI_UpdateScreenOrientation();
  EXPECT_EQ(g_core.screen_rotation, -90.0f);
}

TEST_F(OrientationTest, AutoscaleRetainingAspectRatioLetterboxesLeftAndRight) {
  char features[] = "AUTOSCALE,AUTOSCALE_RETAIN_ASPECT_RATIO";
  g_core.features = features;
  UseAutoscale(1280, 720, 1024, 768, 1280, 720);

  KDI_SetupAutoscale();
  EXPECT_EQ(g_core.autoscale, 1);
  EXPECT_EQ(program_.parameters.width, 1024);
  EXPECT_EQ(program_.parameters.height, 768);
  EXPECT_EQ(g_render_parameters.width, 1024);
  // The smaller of the two ratios is used for both axes: 1280/1024 is 1.25 and 720/768 is 0.9375.
  // The width then covers 1024 * 0.9375 = 960 pixels, and half of the remaining 320 gives the
  // offset of 160.
  EXPECT_FLOAT_EQ(g_core.autoscale_scale_x, 0.9375f);
  EXPECT_FLOAT_EQ(g_core.autoscale_scale_y, 0.9375f);
  EXPECT_FLOAT_EQ(g_core.autoscale_offset_x, 160.0f);
  EXPECT_FLOAT_EQ(g_core.autoscale_offset_y, 0.0f);
  EXPECT_FLOAT_EQ(g_core.autoscale_inverse_scale_x, 1.0f / 0.9375f);
  EXPECT_EQ(LogWith("Setting up autoscaling from 1024x768 -> 1280x720.\n").size(), 1u);
  EXPECT_EQ(LogWith("Offset x=160.00 y=0.00\n").size(), 1u);
  EXPECT_EQ(LogWith("Scale x=0.94 y=0.94\n").size(), 1u);

  // The reference area lands centred between the bars.
  float m[16];
  KDI_ScreenTransform(m);
  auto top_left = Map(m, 0, 0);
  auto bottom_right = Map(m, 1024, 768);
  EXPECT_FLOAT_EQ(top_left.first, 160.0f);
  EXPECT_FLOAT_EQ(top_left.second, 0.0f);
  EXPECT_FLOAT_EQ(bottom_right.first, 1120.0f);
  EXPECT_FLOAT_EQ(bottom_right.second, 720.0f);

  NoteDrawing();
  // The bars are drawn in program coordinates, each a full program width beside the picture. The
  // right one starts at 1024 * 0.9375 + 160 = 1120 and runs past the screen edge at 1280, so the
  // bar size need not depend on the offset.
  KDI_DrawLetterbox();
  EXPECT_EQ(Joined(kalde_display_test::Journal()),
            "SetAlpha 1\nSetColor 0 0 0\nSetBlendMode 0\nDrawRect 1024 0 1024 768\nDrawRect -1024 0 1024 768\n"
            "SetColor 1 1 1\n");

  // A bigger back buffer (a maximised window) is picked up by the next computation.
  g_screen.native_width = 1920;
  g_screen.native_height = 1080;
  // Now 1080/768 = 1.40625 is the smaller ratio; the picture is 1440 wide, leaving (1920 - 1440) /
  // 2 = 240 on each side.
  KDI_ComputeAutoscale();
  EXPECT_FLOAT_EQ(g_core.autoscale_scale_x, 1.40625f);
  EXPECT_FLOAT_EQ(g_core.autoscale_offset_x, 240.0f);
  // The features string is a local array, so the core must not keep pointing at it after the test.
  g_core.features = nullptr;
}

TEST_F(OrientationTest, AutoscaleWithoutAspectStretchesBothWays) {
  UseAutoscale(1280, 720, 1024, 768, 1280, 720);
  KDI_SetupAutoscale();
  // Without the aspect feature each axis keeps its own ratio, the picture fills the screen and no
  // offset remains.
  EXPECT_FLOAT_EQ(g_core.autoscale_scale_x, 1.25f);
  EXPECT_FLOAT_EQ(g_core.autoscale_scale_y, 0.9375f);
  EXPECT_FLOAT_EQ(g_core.autoscale_offset_x, 0.0f);
  NoteDrawing();
  KDI_DrawLetterbox();  // no bars without offsets
  EXPECT_TRUE(kalde_display_test::Journal().empty());
}

TEST_F(OrientationTest, AutoscaleStaysOffWhenNothingToScale) {
  struct Case {
    const char* name;
    int reference_width, reference_height;
    const char* log;
  };
  const Case cases[] = {
      {"reference width 0", 0, 768, "Autoscaling needs a reference resolution, got 0x768: autoscaling stays off.\n"},
      {"reference height 0", 1024, 0, "Autoscaling needs a reference resolution, got 1024x0: autoscaling stays off.\n"},
      {"reference equals the display", 640, 480, "Target resolution matches source, no need for scaling.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseAutoscale(640, 480, c.reference_width, c.reference_height, 640, 480);
    // A value that no case expects, so the check for 1.0 proves that the set-up resets the scale
    // even when it leaves autoscaling off.
    g_core.autoscale_scale_x = 7.0f;
    KDI_SetupAutoscale();
    EXPECT_EQ(g_core.autoscale, 0);
    EXPECT_EQ(g_core.autoscale_scale_x, 1.0f);
    EXPECT_EQ(g_core.autoscale_inverse_scale_y, 1.0f);
    EXPECT_EQ(g_core.autoscale_offset_x, 0.0f);
    EXPECT_EQ(program_.parameters.width, 640);
    EXPECT_EQ(LogWith(c.log).size(), 1u) << Joined(Texts());
    // The per-frame computation leaves it off and finite.
    KDI_ComputeAutoscale();
    // Dividing by a reference size of 0 would give infinity here.
    EXPECT_TRUE(std::isfinite(g_core.autoscale_scale_x));
  }
}

TEST_F(OrientationTest, ScreenTransformTurnsAPortraitProgramOntoALandscapeScreen) {
  program_.parameters.width = 480;
  program_.parameters.height = 800;
  g_screen.native_width = 800;
  g_screen.native_height = 480;
  g_screen.native_orientation = KD_ORIENTATION_LANDSCAPE_LEFT;
  // The program's centre is the pivot: (480, 400) lies 240 to the right of it, and a turn by 90
  // degrees makes that 240 downwards, from (400, 240) to (400, 480).
  g_core.screen_rotation = 90.0f;
  float m[16];
  KDI_ScreenTransform(m);
  // Program centre on screen centre; the program's x axis runs down the screen.
  auto centre = Map(m, 240, 400);
  EXPECT_NEAR(centre.first, 400.0f, 1e-3);
  EXPECT_NEAR(centre.second, 240.0f, 1e-3);
  auto right = Map(m, 480, 400);
  EXPECT_NEAR(right.first, 400.0f, 1e-3);
  EXPECT_NEAR(right.second, 480.0f, 1e-3);

  // The same orientation: only centring (here the identity).
  program_.parameters.width = 800;
  program_.parameters.height = 480;
  // The rotation is still 90 here, yet the result is the identity: it is not applied when program
  // and screen are both landscape.
  KDI_ScreenTransform(m);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], g_identity_matrix[i], 1e-6) << i;
}

}  // namespace
