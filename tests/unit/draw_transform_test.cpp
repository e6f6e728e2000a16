// Transforms, vertex callbacks, render targets and clipping as the renderer sees them.
#include <string>

#include "draw_test_support.h"

using kalde_draw_test::Call;
using kalde_draw_test::DrawTest;
using kalde_draw_test::ReadyBitmap;

namespace {

// Compared as a whole line with what the plug-in recorded, so the spacing and the bare 1 and 0
// have to match its number format exactly.
const char* const kIdentity = "SetTransform 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1";

// Translation by (x, y) and scale by s, row by row with the translation in 3 and 7.
void Move(float x, float y, float s, float* m) {
  const float values[16] = {s, 0, 0, x, 0, s, 0, y, 0, 0, 1, 0, 0, 0, 0, 1};
  memcpy(m, values, sizeof values);
}

std::string TransformLine(const float* m) {
  std::string line = "SetTransform";
  char number[32];
  for (int i = 0; i < 16; ++i) {
    // %g drops trailing zeros, so 1.0f is written as "1" and the result can be compared with
    // kIdentity and with the recorded text.
    snprintf(number, sizeof number, " %g", m[i]);
    line += number;
  }
  return line;
}

TEST_F(DrawTest, TransformProductsAndPops) {
  Load();
  float t[16], s[16], product[16], top[16];
  Move(10, 20, 1, t);
  Move(1, 2, 3, s);
  // The other order, S x T, would give offsets of 3*10+1 = 31 and 3*20+2 = 62, so these numbers
  // show on which side a pushed matrix is multiplied.
  Move(11, 22, 3, product);  // T x S: scale by 3, move by S's offset, then by T's

  KD_PushTransform(t);
  KD_PushTransform(s);
  // A bytewise comparison works here because small whole numbers are exact in float; fractional
  // factors could differ in the last bit.
  EXPECT_EQ(memcmp(KD_GetTransform(top), product, sizeof top), 0);
  KD_PopTransform();
  KD_PopTransform();
  // A push sends the combined matrix, not the one it was given, and a pop sends the matrix that is
  // uncovered, or identity once the stack is empty.
  EXPECT_EQ(TakeLines("SetTransform"), TransformLine(t) + "\n" + TransformLine(product) + "\n" + TransformLine(t) +
                                           "\n" + kIdentity + "\n");
  EXPECT_EQ(memcmp(KD_GetTransform(top), g_identity_matrix, sizeof top), 0) << "empty stack reads identity";

  // A null push starts from no transform at all.
  KD_PushTransform(t);
  // The null push still takes a stack entry, so it needs a pop of its own, and that pop brings T
  // back.
  KD_PushTransform(nullptr);
  KD_PopTransform();
  KD_PopTransform();
  EXPECT_EQ(TakeLines("SetTransform"),
            TransformLine(t) + "\n" + kIdentity + "\n" + TransformLine(t) + "\n" + kIdentity + "\n");
  EXPECT_TRUE(Popups().empty());
}

TEST_F(DrawTest, TransformStackHoldsThirtyTwo) {
  Load();
  float t[16];
  Move(1, 0, 1, t);
  for (int i = 0; i < 33; ++i) KD_PushTransform(t);
  // transform_top is the index of the top entry and -1 when the stack is empty, so 31 means 32
  // entries.
  EXPECT_EQ(g_core.transform_top, 31);
  EXPECT_EQ(Take("SetTransform").size(), 32u) << "the 33rd push is ignored";
  float top[16];
  KD_GetTransform(top);
  // Each accepted push adds 1 to the x offset of the entry below, so 32 pushes give 32; a 33rd
  // that got through would give 33.
  EXPECT_EQ(top[3], 32.0f);

  // One pop more than there are entries: the last one finds the stack empty, sends nothing to the
  // renderer and only logs the warning.
  for (int i = 0; i < 33; ++i) KD_PopTransform();
  EXPECT_EQ(g_core.transform_top, -1);
  std::vector<Call> sent = Take("SetTransform");
  ASSERT_EQ(sent.size(), 32u);
  EXPECT_EQ(sent.back().line, kIdentity);
  int warnings = 0;
  for (const std::string& text : Texts())
    warnings += text == "[POPUP] Calling KD_PopTransform() too many times! Check your code!";
  EXPECT_EQ(warnings, 1);
}

// Notes which callbacks ran, in order, and tints what they are given.
std::string g_ran;
// The argument must be a C string. It is noted together with the vertex count, so "f1" run on a
// quad leaves "f14" and on a single vertex "f11".
void Mark(RenderVertex* vertices, int32_t count, void* argument) {
  g_ran += static_cast<const char*>(argument);
  g_ran += std::to_string(count);
  for (int32_t i = 0; i < count; ++i) vertices[i].color = 0xFF00FF00u;
}

TEST_F(DrawTest, VertexCallbacksAndTheirBarriers) {
  Load();
  KD_SetAlpha(1);
  // Clears the notes first, so the result covers this one draw. The draw itself stays in the
  // plug-in's record until the next Take.
  auto draw_and_take = [this] {
    g_ran.clear();
    KD_DrawRect(0, 0, 1, 1);
    return g_ran;
  };
  // All entries share the function Mark, so only these arguments tell them apart when one is
  // removed by function and argument.
  char f1[] = "f1", f2[] = "f2", f3[] = "f3";
  KD_AddVertexCallback(Mark, f1);
  KD_AddVertexCallback(nullptr, nullptr);
  KD_AddVertexCallback(Mark, f2);
  EXPECT_EQ(draw_and_take(), "f24") << "the barrier stops f1";
  std::vector<Call> draws = Take("DrawColorQuad");
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].vertices[0].color, 0xFF00FF00u) << "the renderer gets the rewritten quad";
  EXPECT_EQ(g_core.quad[0].color, 0xFFFFFFFFu) << "the current colour stays";

  KD_RemoveLastVertexCallback();
  EXPECT_EQ(draw_and_take(), "") << "f2 gone, the barrier still holds";
  KD_RemoveLastVertexCallback();
  EXPECT_EQ(draw_and_take(), "f14") << "the barrier gone, f1 runs again";

  // Removing by function and argument: the most recent one, then one that is not there.
  KD_AddVertexCallback(Mark, f2);
  KD_AddVertexCallback(Mark, f3);
  EXPECT_TRUE(KD_RemoveVertexCallback(Mark, f3));
  EXPECT_EQ(draw_and_take(), "f14f24");
  // f1 lies below f2 here, so this removes an entry that is not the last one and must leave f2 in
  // place.
  EXPECT_TRUE(KD_RemoveVertexCallback(Mark, f1));
  EXPECT_FALSE(KD_RemoveVertexCallback(Mark, f1));
  EXPECT_FALSE(KD_RemoveVertexCallback(Mark, f3));
  EXPECT_EQ(draw_and_take(), "f24");

  // One vertex through ApplyVertexCallbacks; program quads are rewritten too.
  RenderVertex vertex = {};
  g_ran.clear();
  KD_ApplyVertexCallbacks(&vertex);
  EXPECT_EQ(g_ran, "f21");
  EXPECT_EQ(vertex.color, 0xFF00FF00u);
  RenderVertex quad[4] = {};
  // Drops the rectangles recorded by the draws above; otherwise the count of one below would
  // include them.
  Take();
  KD_DrawRawQuad(nullptr, quad);
  draws = Take("DrawColorQuad");
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].vertices[3].color, 0xFF00FF00u);

  // Sixteen entries at most.
  for (int i = 0; i < 20; ++i) KD_AddVertexCallback(Mark, f3);
  // f2 is still on the list, so only 15 of the 20 additions fit; the index of the sixteenth entry
  // is 15.
  EXPECT_EQ(g_core.callback_top, 15);
  while (g_core.callback_top >= 0) KD_RemoveLastVertexCallback();
  EXPECT_EQ(draw_and_take(), "");
  EXPECT_EQ(g_core.callback_start, 0);
}

TEST_F(DrawTest, RenderTargetDrawsUntransformedAndGivesTheTransformBack) {
  Load();
  Bitmap target = ReadyBitmap("target", 64, 64, 1, 1);
  float t[16];
  Move(100, 50, 2, t);
  KD_PushTransform(t);
  Take();

  EXPECT_TRUE(KD_SetRenderTarget(&target));
  EXPECT_TRUE(KD_SetRenderTarget(&target)) << "already the target";
  EXPECT_EQ(g_core.render_target, &target);
  // Both calls together leave a single flush and switch, so the repeated one sent nothing. The
  // flush has to come before the switch.
  EXPECT_EQ(TakeLines(), "Flush\nSetRenderTarget target\n" + std::string(kIdentity) + "\n" + kIdentity + "\n");

  Bitmap other = ReadyBitmap("other", 32, 32, 1, 1);
  EXPECT_TRUE(KD_SetRenderTarget(&other));
  // Entry 0 is the program's matrix and entry 1 the identity pushed for the first bitmap, which
  // the second bitmap goes on using.
  EXPECT_EQ(g_core.transform_top, 1) << "between bitmaps the stack stays";
  EXPECT_EQ(TakeLines(), "Flush\nSetRenderTarget other\n" + std::string(kIdentity) + "\n");

  EXPECT_TRUE(KD_SetRenderTarget(nullptr));
  EXPECT_EQ(g_core.render_target, nullptr);
  EXPECT_EQ(g_core.transform_top, 0);
  EXPECT_EQ(TakeLines(), "Flush\nSetRenderTarget null\n" + TransformLine(t) + "\n" + TransformLine(t) + "\n");
}

TEST_F(DrawTest, RefusedRenderTargetChangesNothing) {
  // The number picks which SetRenderTarget call the plug-in refuses: the first fails here, and a
  // later one in this test succeeds.
  Load("fail SetRenderTarget 1");
  Bitmap plain = ReadyBitmap("plain", 64, 64, 1, 1);
  float t[16];
  Move(100, 50, 2, t);
  KD_PushTransform(t);
  Take();

  EXPECT_FALSE(KD_SetRenderTarget(&plain));
  EXPECT_EQ(g_core.render_target, nullptr);
  EXPECT_EQ(g_core.transform_top, 0);
  // The renderer was asked, but no SetTransform follows: a refused switch must not push the
  // identity entry.
  EXPECT_EQ(TakeLines(), "Flush\nSetRenderTarget plain\n");
  EXPECT_TRUE(KD_SetRenderTarget(nullptr)) << "still on the screen";
  EXPECT_EQ(g_core.transform_top, 0) << "the program's transform is not popped";
  EXPECT_EQ(TakeLines(), "");

  // Without a ready renderer nothing switches either.
  g_core.renderer_ready = 0;
  EXPECT_FALSE(KD_SetRenderTarget(&plain));
  EXPECT_EQ(g_core.render_target, nullptr);
  EXPECT_EQ(g_core.transform_top, 0);
  EXPECT_EQ(TakeLines(), "");

  // Going back to the screen always succeeds on the host's side, so a released target is never kept.
  g_core.renderer_ready = 1;
  EXPECT_TRUE(KD_SetRenderTarget(&plain));
  g_core.renderer_ready = 0;
  // False tells that the renderer was not switched, yet the host has dropped the target and popped
  // its entry. Callers must not read it as "still drawing to the bitmap".
  EXPECT_FALSE(KD_SetRenderTarget(nullptr));
  EXPECT_EQ(g_core.render_target, nullptr);
  EXPECT_EQ(g_core.transform_top, 0);
}

TEST_F(DrawTest, RefusedSwitchBetweenTargetsTakesHostAndRendererToTheScreen) {
  Load("fail SetRenderTarget 2");
  Bitmap a = ReadyBitmap("a", 64, 64, 1, 1), b = ReadyBitmap("b", 32, 32, 1, 1);
  float t[16];
  Move(100, 50, 2, t);
  KD_PushTransform(t);
  EXPECT_TRUE(KD_SetRenderTarget(&a));
  Take();

  // A renderer that refuses b may already have left a for its back buffer: both sides go there.
  EXPECT_FALSE(KD_SetRenderTarget(&b));
  EXPECT_EQ(g_core.render_target, nullptr);
  EXPECT_EQ(g_core.transform_top, 0) << "the screen's transform is back";
  EXPECT_EQ(TakeLines(), "Flush\nSetRenderTarget b\nSetRenderTarget null\n" + TransformLine(t) + "\n" +
                             TransformLine(t) + "\n");

  // Had the host kept a as its target, this call would also return true but record nothing; the
  // lines checked below prove the switch.
  EXPECT_TRUE(KD_SetRenderTarget(&a)) << "a real switch, not taken for the current target";
  EXPECT_EQ(g_core.render_target, &a);
  EXPECT_EQ(TakeLines(), "Flush\nSetRenderTarget a\n" + std::string(kIdentity) + "\n" + kIdentity + "\n");
}

TEST_F(DrawTest, RenderTargetWithAFullTransformStackLeavesTheProgramsMatrices) {
  Load();
  Bitmap target = ReadyBitmap("target", 64, 64, 1, 1);
  float t[16];
  Move(1, 0, 1, t);
  // A full stack has no room for the target's own entry, so the way back must not pop one: an
  // unconditional pop would leave transform_top at 30.
  for (int i = 0; i < 32; ++i) KD_PushTransform(t);
  EXPECT_TRUE(KD_SetRenderTarget(&target));
  EXPECT_TRUE(KD_SetRenderTarget(nullptr));
  EXPECT_EQ(g_core.transform_top, 31);
}

TEST_F(DrawTest, ClipRectangleUnderAutoscale) {
  Load();
  // Reference 1024x768 on a 1280x720 back buffer, aspect kept: scale 0.9375, offsets (160, 0).
  g_screen.native_width = 1280;
  g_screen.native_height = 720;
  program_.parameters.width = 1024;
  program_.parameters.height = 768;
  g_core.autoscale = 1;
  // 720 / 768 = 0.9375; the width becomes 1024 * 0.9375 = 960, and half of the remaining 320 is
  // the x offset of 160.
  g_core.autoscale_scale_x = g_core.autoscale_scale_y = 0.9375f;
  g_core.autoscale_offset_x = 160;
  g_core.autoscale_offset_y = 0;

  // x is 100 * 0.9375 + 160 = 253.75 and the width 187.5; y and height are both 93.75. Fractions
  // are cut off, not rounded, giving 253 93 187 93.
  EXPECT_TRUE(KD_SetClipRect(100, 100, 200, 100));
  Bitmap target = ReadyBitmap("target", 64, 64, 1, 1);
  KD_SetRenderTarget(&target);
  KD_SetClipRect(10, 10, 20, 20);
  KD_SetRenderTarget(nullptr);
  KD_ResetClipRect();
  EXPECT_EQ(TakeLines("SetClipRect"),
            "SetClipRect 253 93 187 93\n"
            "SetClipRect 10 10 20 20\n"  // a render target has its own pixels
            "SetClipRect 0 0 1280 768\n");

  g_core.autoscale = 0;
  KD_SetClipRect(100, 100, 200, 100);
  EXPECT_EQ(TakeLines("SetClipRect"), "SetClipRect 100 100 200 100\n");

  // Autoscale is on again, so only the absent program can explain why the rectangle passes through
  // unchanged.
  g_core.autoscale = 1;
  g_program = nullptr;
  KD_SetClipRect(100, 100, 200, 100);
  EXPECT_EQ(TakeLines("SetClipRect"), "SetClipRect 100 100 200 100\n") << "no program, no reference coordinates";
}

}  // namespace
