// The shader table of kd entry 124 against the recording renderer: the records GetShader makes
// and finds, the calls forwarded to the renderer, and the quads DrawBitmapShaded hands it.
#include <string>
#include <vector>

#include "draw_test_support.h"
#include "resources/shaders.h"

using kalde_draw_test::Call;
using kalde_draw_test::DrawTest;
using kalde_draw_test::ReadyBitmap;

namespace {

// Checks the shader table and the shaded drawing path by reading back the calls the recording
// renderer was given. The fixture adds engine loading and a log search to DrawTest; its tests get
// shaders by name, use them, and compare the recorded lines. Take also empties the record, so
// calling it before the step under test keeps set-up calls out of the comparison. The last test
// uses DrawTest directly and sets a shaded draw against a rotated one.
class ShaderTest : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    Load();
  }

  // Matches any part of a logged text, so callers need not know what else the line holds.
  bool Logged(const std::string& fragment) const {
    for (const std::string& text : Texts())
      if (text.find(fragment) != std::string::npos) return true;
    return false;
  }
};

TEST_F(ShaderTest, GetShaderFindsByExactNameAndPreparesEachNewRecordOnce) {
  Shader* dot3 = g_kd->shaders->GetShader("!DOT3_DIRECTIONAL");
  ASSERT_NE(dot3, nullptr);
  EXPECT_EQ(g_kd->shaders->GetShader("!DOT3_DIRECTIONAL"), dot3);
  // Names compare with case: the lower-case spelling gets a record of its own and falls back to
  // the plain type.
  Shader* lower = KD_GetShader("!dot3_directional");
  Shader* none = KD_GetShader(nullptr);
  ASSERT_NE(lower, nullptr);
  ASSERT_NE(none, nullptr);

  struct Expect {
    Shader* shader;
    const char* name;
    int type;
  } expected[] = {{dot3, "!DOT3_DIRECTIONAL", KD_SHADER_DOT3_DIRECTIONAL},
                  {lower, "!dot3_directional", KD_SHADER_PLAIN},
                  {none, "!NONE", KD_SHADER_PLAIN}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(expected[i].shader, &g_core.shaders[i]);  // entries used in order
    EXPECT_STREQ(expected[i].shader->name, expected[i].name);
    EXPECT_EQ(expected[i].shader->registered, 1);
    EXPECT_EQ(expected[i].shader->type, expected[i].type);
  }
  EXPECT_EQ(g_core.shader_count, 3);
  EXPECT_EQ(KD_GetShader("!NONE"), none);
  // Five calls led to three lines, because a name found again is not prepared again.
  EXPECT_EQ(TakeLines("PrepareShader"),
            "PrepareShader !DOT3_DIRECTIONAL 1\nPrepareShader !dot3_directional 0\nPrepareShader !NONE 0\n");
  EXPECT_TRUE(Logged("..caching shader '!DOT3_DIRECTIONAL'"));
}

TEST_F(ShaderTest, ThirtyThirdNameIsRefusedWithAWarning) {
  // Fills the table with glow0 to glow31, 32 names, so the next new one is the thirty-third.
  for (int i = 0; i < KD_MAX_SHADERS; ++i) ASSERT_NE(KD_GetShader(("glow" + std::to_string(i)).c_str()), nullptr);
  Take();
  EXPECT_EQ(KD_GetShader("one too many"), nullptr);
  EXPECT_EQ(g_core.shader_count, KD_MAX_SHADERS);
  EXPECT_TRUE(Logged(" ! Kalde out of free shaders."));
  EXPECT_EQ(TakeLines("PrepareShader"), "");
  EXPECT_EQ(KD_GetShader("glow31"), &g_core.shaders[31]);  // known names are still found
}

TEST_F(ShaderTest, SelectTextureAndParameterReachTheRenderer) {
  Shader* shader = KD_GetShader("!DOT3_DIRECTIONAL");
  Bitmap normals = ReadyBitmap("normals", 4, 4, 1, 1);
  float x = 1.0f;
  Take();
  KD_SelectShader(shader);
  EXPECT_EQ(g_core.current_shader, shader);
  KD_SetShaderTexture(1, &normals);
  KD_SetShaderTexture(2, nullptr);
  KD_SetShaderParameter(shader, 0, &x);
  EXPECT_EQ(TakeLines(),
            "SetShader !DOT3_DIRECTIONAL\nSetShaderTexture 1 normals\nSetShaderTexture 2 null\n"
            "SetShaderParameter !DOT3_DIRECTIONAL 0 3F800000\n");
  // 0x3F800000 is the bit pattern of the float 1.0, so parameters are stored as raw bits and not
  // converted to an integer.
  EXPECT_EQ(shader->parameters[0], 0x3F800000u);
}

void ShiftRight(RenderVertex* vertices, int32_t count, void*) {
  for (int32_t i = 0; i < count; ++i) vertices[i].x += 100;
}

TEST_F(DrawTest, ShadedBitmapHasTheRotatedBitmapsCorners) {
  Load();
  // 5 / 0.625 and 4 / 0.5 both give 8, so the picture covers part of an 8x8 texture, and its odd
  // width brings the rounding of the centre into play.
  Bitmap odd = ReadyBitmap("odd", 5, 4, 0.625f, 0.5f);
  struct Case {
    const char* name;
    float x, y, angle, scale;
    bool callback;
  } cases[] = {{"5x4 upright", 10, 10, 0, 1, false},
               {"turned and scaled", -3, 7, 0.7f, 2.5f, false},
               {"through a vertex callback", 10, 10, 0, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.callback) KD_AddVertexCallback(ShiftRight, nullptr);
    KD_DrawBitmapRotated(&odd, c.x, c.y, c.angle, c.scale);
    KD_DrawBitmapShaded(&odd, c.x, c.y, c.angle, c.scale);
    if (c.callback) KD_RemoveLastVertexCallback();
    // Both draws are recorded in call order: index 0 is the rotated bitmap, used as the reference,
    // and index 1 the shaded one.
    std::vector<Call> draws = Take("Draw");
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].op, "DrawQuad");
    EXPECT_EQ(draws[1].op, "DrawShaderQuad");
    EXPECT_EQ(draws[1].words[0], "odd");
    ASSERT_EQ(draws[1].vertices.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_FLOAT_EQ(draws[1].vertices[i].x, draws[0].vertices[i].x) << i;
      EXPECT_FLOAT_EQ(draws[1].vertices[i].y, draws[0].vertices[i].y) << i;
      EXPECT_FLOAT_EQ(draws[1].vertices[i].u, draws[0].vertices[i].u) << i;
      EXPECT_FLOAT_EQ(draws[1].vertices[i].v, draws[0].vertices[i].v) << i;
    }
  }
  // The last case draws at x 10 with width 5, and the working left edge is 10 - 3 = 7; a callback
  // changing it in place would have left 107.
  EXPECT_EQ(g_core.quad[0].x, 7.0f);  // the callback rewrote a copy, not the working quad

  // No readiness test: a bitmap still loading goes to the shader as it is; a null one never does.
  Bitmap loading = odd;
  loading.load_state = 0;
  loading.hw.ready = 0;
  KD_DrawBitmapShaded(&loading, 0, 0, 0, 1);
  KD_DrawBitmapShaded(nullptr, 0, 0, 0, 1);
  std::vector<Call> draws = Take("Draw");
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].words[0], "odd");
}

}  // namespace
