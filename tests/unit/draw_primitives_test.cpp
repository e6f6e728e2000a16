// The drawing front's quads as the renderer receives them: corners, texture coordinates and
// colour words of every draw operation, and the colour and alpha state behind them.
#include <cmath>
#include <functional>

#include "draw_test_support.h"

#include <mmsystem.h>  // after windows.h

using kalde_draw_test::CornersAre;
using kalde_draw_test::Corner;
using kalde_draw_test::Call;
using kalde_draw_test::ColoursOf;
using kalde_draw_test::DrawTest;
using kalde_draw_test::ReadyBitmap;

namespace {

using Colours = std::vector<uint32_t>;

// 8x4 pixels at the top left of a 16x16 texture; 5x4 (odd width) in an 8x8 texture.
Bitmap g_sprite = ReadyBitmap("sprite", 8, 4, 0.5f, 0.25f);
// 5/8 = 0.625 and 4/8 = 0.5 are the texture coordinates of the far corner. Half the odd width is
// 2.5, so a quad centred on x 10 would start at 7.5; the table expects 7 to 12.
Bitmap g_odd = ReadyBitmap("odd", 5, 4, 0.625f, 0.5f);

// One row: what to draw, and the quad that must reach the renderer. A null op means that no draw
// may be recorded, and the corners and colours are then ignored.
struct DrawCase {
  const char* name;
  std::function<void()> draw;  // runs after the start-up state (no SetColor, no SetAlpha yet)
  const char* op;              // the one recorded draw, or null for none
  std::vector<Corner> corners;
  Colours colours;
};

TEST_F(DrawTest, EachDrawOperationHandsTheRendererItsQuad) {
  // An alpha of 0.5 becomes 0x7F, because 0.5 x 255 = 127.5 is truncated. Blue therefore appears
  // as 0x7F0000FF below.
  const float red[4] = {1, 0, 0, 1}, blue[4] = {0, 0, 1, 0.5f};
  const float start[2] = {0, 0}, end[2] = {3, 4};
  // Corners go top left, top right, bottom left, bottom right. The rotated rows give the centre
  // instead, and (14, 22) minus half of 8x4 is the same (10, 20).
  const std::vector<Corner> sprite_at_10_20 = {{10, 20, 0, 0}, {18, 20, 0.5f, 0}, {10, 24, 0, 0.25f}, {18, 24, 0.5f, 0.25f}};
  const Colours white = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  // How the expected corners arise. Quarter turn: the top left offset (-4, -2), scaled to (-8,
  // -4), turns into (4, -8). Part: source x 2 to 6 in a 16-pixel texture gives u 0.125 to 0.375.
  // Beam: half of the start width 10 lies on each side across the direction (3, 4), so x is -4 x
  // 0.19969 x 5 = -3.9938, and at the end, with half width 1, it is 3 - 0.7988 = 2.2012.
  const DrawCase cases[] = {
      {"bitmap before any SetAlpha", [] { KD_DrawBitmap(&g_sprite, 10, 20); }, nullptr, {}, {}},
      {"rectangle before any SetAlpha", [] { KD_DrawRect(1, 2, 3, 4); }, nullptr, {}, {}},
      {"rotated before any SetAlpha: untinted and opaque", [] { KD_DrawBitmapRotated(&g_sprite, 14, 22, 0, 1); },
       "DrawQuad", sprite_at_10_20, white},
      {"bitmap", [] { KD_SetAlpha(1); KD_DrawBitmap(&g_sprite, 10, 20); }, "DrawQuad", sprite_at_10_20, white},
      {"bitmap after SetAlpha 0", [] { KD_SetAlpha(0); KD_DrawBitmap(&g_sprite, 10, 20); }, nullptr, {}, {}},
      {"rectangle after SetAlpha 0", [] { KD_SetAlpha(0); KD_DrawRect(1, 2, 3, 4); }, nullptr, {}, {}},
      {"rotated after SetAlpha 0 still draws, transparent",
       [] { KD_SetAlpha(0); KD_DrawBitmapRotated(&g_sprite, 14, 22, 0, 1); }, "DrawQuad", sprite_at_10_20,
       {0x00FFFFFFu, 0x00FFFFFFu, 0x00FFFFFFu, 0x00FFFFFFu}},
      {"rotated odd width keeps the pixel grid", [] { KD_DrawBitmapRotated(&g_odd, 10, 10, 0, 1); }, "DrawQuad",
       {{7, 8, 0, 0}, {12, 8, 0.625f, 0}, {7, 12, 0, 0.5f}, {12, 12, 0.625f, 0.5f}}, white},
      {"rotated a quarter turn, scaled 2", [] { KD_DrawBitmapRotated(&g_sprite, 0, 0, 1.5707963f, 2); },
       "DrawQuad", {{4, -8, 0, 0}, {4, 8, 0.5f, 0}, {-4, -8, 0, 0.25f}, {-4, 8, 0.5f, 0.25f}}, white},
      {"part: the source rectangle at its own size",
       [] { KD_SetAlpha(0); KD_DrawBitmapPart(&g_sprite, 100, 50, 2, 1, 6, 3); }, "DrawQuad",
       {{100, 50, 0.125f, 0.0625f}, {104, 50, 0.375f, 0.0625f}, {100, 52, 0.125f, 0.1875f},
        {104, 52, 0.375f, 0.1875f}},
       {0x00FFFFFFu, 0x00FFFFFFu, 0x00FFFFFFu, 0x00FFFFFFu}},
      {"rectangle in colour",
       [] { KD_SetColor(1, 0.5f, 0); KD_SetAlpha(1); KD_DrawRect(1, 2, 3, 4); }, "DrawColorQuad",
       {{1, 2, 0, 0}, {4, 2, 0, 0}, {1, 6, 0, 0}, {4, 6, 0, 0}},
       {0xFFFF7F00u, 0xFFFF7F00u, 0xFFFF7F00u, 0xFFFF7F00u}},
      // The approximate inverse length of (3, 4) is 0.19969, not 0.2: the corners show it.
      {"beam: widths across the segment, colours along it",
       [&] { KD_DrawBitmapBeam(&g_sprite, start, end, 10, 2, red, blue); }, "DrawQuad",
       {{-3.993795f, 2.995346f, 0, 0}, {3.993795f, -2.995346f, 0.5f, 0}, {2.201241f, 4.599069f, 0, 0.25f},
        {3.798759f, 3.400931f, 0.5f, 0.25f}},
       {0xFFFF0000u, 0xFFFF0000u, 0x7F0000FFu, 0x7F0000FFu}},
      {"beam of zero length has no area",
       [&] { KD_DrawBitmapBeam(&g_sprite, start, start, 10, 2, red, red); }, "DrawQuad",
       {{0, 0, 0, 0}, {0, 0, 0.5f, 0}, {0, 0, 0, 0.25f}, {0, 0, 0.5f, 0.25f}},
       {0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u}},
      {"bitmap after a beam keeps the beam's colours",
       [&] {
         // Alpha is set before the beam, because setting it afterwards would replace the alpha of
         // the beam's colours. Without any SetAlpha the bitmap would not be drawn. Take drops the
         // beam's own draw, as the loop accepts exactly one.
         KD_SetAlpha(1);
         KD_DrawBitmapBeam(&g_sprite, start, end, 10, 2, red, blue);
         Take();
         KD_DrawBitmap(&g_sprite, 10, 20);
       },
       "DrawQuad", sprite_at_10_20, {0xFFFF0000u, 0xFFFF0000u, 0x7F0000FFu, 0x7F0000FFu}},
      {"SetAlpha changes only the alpha of the beam's colours",
       [&] {
         // The beam leaves alpha 0xFF at its start and 0x7F at its end. SetAlpha gives all four
         // corners 0x7F, so the change shows in the first two words.
         KD_DrawBitmapBeam(&g_sprite, start, end, 10, 2, red, blue);
         KD_SetAlpha(0.5f);
         Take();
         KD_DrawBitmap(&g_sprite, 10, 20);
       },
       "DrawQuad", sprite_at_10_20, {0x7FFF0000u, 0x7FFF0000u, 0x7F0000FFu, 0x7F0000FFu}},
      {"SetColor ends the beam's colours",
       [&] {
         // SetColor puts one colour on all four corners and uses the alpha of 1 set here, so the
         // 0x7F at the beam's end becomes 0xFF too.
         KD_SetAlpha(1);
         KD_DrawBitmapBeam(&g_sprite, start, end, 10, 2, red, blue);
         KD_SetColor(0, 1, 0);
         Take();
         KD_DrawBitmap(&g_sprite, 10, 20);
       },
       "DrawQuad", sprite_at_10_20, {0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u}},
      {"SetAlpha alone keeps the start-up white", [] { KD_SetAlpha(0.5f); KD_DrawBitmap(&g_sprite, 10, 20); },
       "DrawQuad", sprite_at_10_20, {0x7FFFFFFFu, 0x7FFFFFFFu, 0x7FFFFFFFu, 0x7FFFFFFFu}},
      {"depth goes into every corner", [] { KD_SetDepth(0.25f); KD_DrawBitmapRotated(&g_sprite, 14, 22, 0, 1); },
       "DrawQuad", sprite_at_10_20, white},
  };
  Load();
  for (const DrawCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Rows must not inherit colours, alpha or depth from the row before, so the start-up state is
    // restored each time. The alpha of 0 is what makes the plain bitmap and rectangle draw
    // nothing. With the colour word at 0 as well, the white that the rotated rows expect has to
    // come from the working quad's corners.
    KDI_SetDrawingDefaults();
    g_core.alpha = 0;
    g_core.color_word = 0;
    c.draw();
    std::vector<Call> draws = Take("Draw");
    if (!c.op) {
      // The message is evaluated only when the check fails, and then there is a first draw to
      // show.
      EXPECT_TRUE(draws.empty()) << draws[0].line;
      continue;
    }
    // Fatal, since the lines below index the first draw. A wrong count therefore ends the whole
    // test, not just this row.
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].op, c.op);
    if (draws[0].op == "DrawColorQuad")  // no texture: whatever u and v the working quad holds
      for (RenderVertex& vertex : draws[0].vertices) vertex.u = vertex.v = 0;
    EXPECT_TRUE(CornersAre(draws[0].vertices, c.corners));
    EXPECT_EQ(ColoursOf(draws[0]), c.colours) << draws[0].line;
    // Compared with the depth in force after the draw: 0.25 in the depth row, the default in the
    // others.
    for (const RenderVertex& vertex : draws[0].vertices) EXPECT_EQ(vertex.z, g_core.depth);
  }
}

// Checks how the floats turn into the stored alpha and the 0xAARRGGBB word, and that the working
// quad gets the same word.
TEST_F(DrawTest, ColourAndAlphaWords) {
  struct Case {
    float red, green, blue, alpha;
    float stored_alpha;
    uint32_t word;
  };
  // Each channel is value x 255, truncated: 0.2, 0.4 and 0.6 give 51, 102 and 153, which is
  // 0x336699, and 0.5 gives 0x7F. Alpha is limited to 0 to 1 first, so 1.7 is stored as 1, while
  // -2 and NaN are stored as 0. A NaN or huge colour ends up as 0.
  const Case cases[] = {
      {1, 0.5f, 0, 1, 1, 0xFFFF7F00u},
      {1, 1, 1, 1.7f, 1, 0xFFFFFFFFu},
      {1, 1, 1, -2, 0, 0x00FFFFFFu},
      {1, 1, 1, NAN, 0, 0x00FFFFFFu},
      {0.2f, 0.4f, 0.6f, 0.5f, 0.5f, 0x7F336699u},
      // Colours are not clamped: truncated, low 8 bits kept (2 x 255 = 510 = 0x1FE; -0.5 x 255 = -127 = 0x81).
      {2, -0.5f, 0, 1, 1, 0xFFFE8100u},
      {NAN, 1e20f, 0, 1, 1, 0xFF000000u},
  };
  // The corners hold colours in the renderer's order. In this order that is the same as the core's
  // word, so one expected value serves both.
  g_core.pixel_order = KD_PIXEL_ORDER_BGRA;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    KD_SetColor(c.red, c.green, c.blue);
    KD_SetAlpha(c.alpha);
    EXPECT_EQ(g_core.alpha, c.stored_alpha);
    EXPECT_EQ(g_core.color_word, c.word);
    for (const RenderVertex& vertex : g_core.quad) EXPECT_EQ(vertex.color, c.word);
  }
  // The floats are kept as given.
  KD_SetColor(2, -0.5f, 0.25f);
  EXPECT_EQ(g_core.color_red, 2.0f);
  EXPECT_EQ(g_core.color_green, -0.5f);
}

TEST_F(DrawTest, BitmapsNotReadyAreSkippedByEveryBitmapDraw) {
  Load();
  // With alpha 0 KD_DrawBitmap would skip any bitmap, and the test would pass without reaching the
  // readiness check.
  KD_SetAlpha(1);
  Bitmap loading = ReadyBitmap("loading", 8, 4, 1, 1);
  // The two bitmaps are unready in different ways: this one by its load state, the other by its
  // hardware flag. A draw that tests just one of the two lets the other bitmap through.
  loading.load_state = KD_LOAD_LOADING;
  Bitmap queued = ReadyBitmap("queued", 8, 4, 1, 1);
  queued.hw.ready = 0;
  const float point[2] = {0, 0}, other[2] = {5, 5}, colour[4] = {1, 1, 1, 1};
  RenderVertex quad[4] = {};
  for (Bitmap* bitmap : {&loading, &queued}) {
    SCOPED_TRACE(bitmap->name);
    KD_DrawBitmap(bitmap, 0, 0);
    KD_DrawBitmapRotated(bitmap, 0, 0, 0, 1);
    KD_DrawBitmapBeam(bitmap, point, other, 1, 1, colour, colour);
    KD_DrawBitmapPart(bitmap, 0, 0, 0, 0, 1, 1);
    KD_DrawBitmapQuad(bitmap, quad);
    // No filter is given, so state calls count as well: an unready bitmap must leave no trace at
    // the renderer.
    EXPECT_EQ(TakeLines(), "");
  }
  // Null is tried on these two draws. For KD_DrawBitmapQuad a null bitmap is valid and means a
  // colour quad, as ProgramQuads shows.
  KD_DrawBitmap(nullptr, 0, 0);
  KD_DrawBitmapRotated(nullptr, 0, 0, 0, 1);
  EXPECT_EQ(TakeLines(), "");
}

TEST_F(DrawTest, ProgramQuads) {
  Load();
  // The corners have different colours and the last one lies in the middle of the texture, so
  // swapped corners or a mapping that handles just 0 and 1 would show.
  const RenderVertex quad[4] = {{0, 0, 0.5f, 0xFF112233u, 0, 0},
                                {8, 0, 0.5f, 0x80445566u, 1, 0},
                                {0, 8, 0.5f, 0xFF778899u, 0, 1},
                                {8, 8, 0.5f, 0xFFAABBCCu, 0.5f, 0.5f}};
  Bitmap inset = ReadyBitmap("inset", 8, 8, 0.75f, 0.5f);
  // A left edge away from 0 makes the mapping need an offset as well as a scale: u 0.5 becomes
  // 0.25 + 0.5 x (0.75 - 0.25) = 0.5, and v 0.5 becomes 0.5 x 0.5 = 0.25.
  inset.hw.u0 = 0.25f;

  // Bitmap quads: u, v mapped into the bitmap's part of the texture; colours as given.
  KD_DrawBitmapQuad(&inset, quad);
  std::vector<Call> draws = Take("Draw");
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].words[0], "inset");
  EXPECT_TRUE(CornersAre(draws[0].vertices, {{0, 0, 0.25f, 0}, {8, 0, 0.75f, 0}, {0, 8, 0.25f, 0.5f}, {8, 8, 0.5f, 0.25f}}));
  EXPECT_EQ(ColoursOf(draws[0]), (Colours{0xFF112233u, 0x80445566u, 0xFF778899u, 0xFFAABBCCu}));

  // A renderer that takes bytes R, G, B, A gets red and blue exchanged; no bitmap: a colour quad.
  g_core.pixel_order = KD_PIXEL_ORDER_RGBA;
  // 0xFF112233 turns into 0xFF332211: red and blue change places, alpha and green stay. Without a
  // bitmap u and v pass through unmapped.
  KD_DrawBitmapQuad(nullptr, quad);
  draws = Take("Draw");
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].op, "DrawColorQuad");
  EXPECT_TRUE(CornersAre(draws[0].vertices, {{0, 0, 0, 0}, {8, 0, 1, 0}, {0, 8, 0, 1}, {8, 8, 0.5f, 0.5f}}));
  EXPECT_EQ(ColoursOf(draws[0]), (Colours{0xFF332211u, 0x80665544u, 0xFF998877u, 0xFFCCBBAAu}));

  // Raw quads go as they are: no swap, no mapping, no readiness test.
  Bitmap loading = inset;
  loading.load_state = KD_LOAD_LOADING;
  // The pixel order is still RGBA here, so the unchanged colours prove that a raw quad is not
  // swapped. The same loading bitmap would be skipped by KD_DrawBitmapQuad.
  EXPECT_EQ(KD_DrawRawQuad(&loading, quad), 1);
  draws = Take("Draw");
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].op, "DrawQuad");
  EXPECT_TRUE(CornersAre(draws[0].vertices, {{0, 0, 0, 0}, {8, 0, 1, 0}, {0, 8, 0, 1}, {8, 8, 0.5f, 0.5f}}));
  EXPECT_EQ(ColoursOf(draws[0]), (Colours{0xFF112233u, 0x80445566u, 0xFF778899u, 0xFFAABBCCu}));
  EXPECT_EQ(KD_DrawRawQuad(nullptr, quad), 1);
  EXPECT_EQ(Take("DrawColorQuad").size(), 1u);
  // The program's own memory is never written.
  EXPECT_EQ(quad[0].color, 0xFF112233u);
  EXPECT_EQ(quad[3].u, 0.5f);

  Unload();
  // The result tells whether the quad reached a renderer: 1 in the calls above, 0 after Unload.
  EXPECT_EQ(KD_DrawRawQuad(nullptr, quad), 0) << "nothing drawn without a renderer";
}

TEST_F(DrawTest, ColoursFollowThePixelOrderAndEveryOrderButOneIsRGBA) {
  Load();
  Bitmap sprite = ReadyBitmap("sprite", 8, 8, 1, 1);
  const float start[2] = {0, 0}, end[2] = {0, 10}, orange[4] = {1, 0.5f, 0, 1}, blue[4] = {0, 0, 1, 1};
  const RenderVertex quad[4] = {{0, 0, 0.5f, 0xFFFF7F00u, 0, 0},
                                {8, 0, 0.5f, 0xFFFF7F00u, 1, 0},
                                {0, 8, 0.5f, 0xFFFF7F00u, 0, 1},
                                {8, 8, 0.5f, 0xFFFF7F00u, 1, 1}};
  // Orange has different red and blue bytes, so the exchange is visible: FF7F00 becomes 007FFF.
  const uint32_t as_given = 0xFFFF7F00u, swapped = 0xFF007FFFu;
  // 2 and -1 are neither of the two named orders and must behave like RGBA.
  for (int32_t order : {int32_t(KD_PIXEL_ORDER_BGRA), int32_t(KD_PIXEL_ORDER_RGBA), 2, -1}) {
    SCOPED_TRACE(order);
    g_core.pixel_order = order;
    uint32_t expected = order == KD_PIXEL_ORDER_BGRA ? as_given : swapped;
    // Also needed because the previous pass ended with a beam, whose colours stay in the working
    // quad until SetColor replaces them.
    KD_SetColor(1, 0.5f, 0);
    KD_SetAlpha(1);
    EXPECT_EQ(g_core.color_word, 0xFFFF7F00u) << "the core's word stays 0xAARRGGBB";
    KD_DrawRect(0, 0, 1, 1);
    KD_DrawBitmapQuad(&sprite, quad);
    KD_DrawBitmapBeam(&sprite, start, end, 2, 2, orange, blue);
    std::vector<Call> draws = Take("Draw");
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(ColoursOf(draws[0]), (Colours{expected, expected, expected, expected})) << "working quad";
    EXPECT_EQ(ColoursOf(draws[1]), (Colours{expected, expected, expected, expected})) << "program quad";
    // The beam's end is blue, 0xFF0000FF, which reads 0xFFFF0000 after the exchange.
    uint32_t beam_end = order == KD_PIXEL_ORDER_BGRA ? 0xFF0000FFu : 0xFFFF0000u;
    EXPECT_EQ(ColoursOf(draws[2]), (Colours{expected, expected, beam_end, beam_end})) << "beam";
  }
}

TEST_F(DrawTest, LinesTrianglesAndStatesAreForwarded) {
  Load();
  KD_DrawLine(1, 2, 3, 4);
  KD_Clear(1, 0.5f, 0);
  KD_ClearDepth(0.75f);
  KD_SetBlendMode(BLEND_ADD);
  KD_SetFilterMode(FILTER_POINT);
  const RenderVertex vertices[3] = {{0, 0, 0.5f, 0xFFFFFFFFu, 0, 0}, {4, 0, 0.5f, 0xFFFFFFFFu, 1, 0}, {0, 4, 0.5f, 0xFFFFFFFFu, 0, 1}};
  const uint16_t indices[3] = {0, 1, 2};
  KD_DrawIndexedTriangles(nullptr, vertices, 3, indices, 3);
  KD_SetRenderStateb(RS_DEPTH_TEST, 1);
  // The calls are compared as one text, so their order counts too. Render states and the
  // perspective are each preceded by a Flush; the line, the clears, the blend mode and the filter
  // mode are not.
  KD_SetRenderStatef(7, 0.5f);
  KD_SetRenderStatei(RS_CULL_MODE, KD_CULL_CLOCKWISE);
  // Near and far of 0 are both raised to 0.1, while the eye depth of 0.5 passes unchanged. The
  // core keeps the corrected values, not the ones given.
  KD_SetPerspective(0, 0.5f, 0);
  EXPECT_EQ(TakeLines(),
            "DrawLine 1 2 3 4\n"
            "Clear 1 0.5 0\n"
            "ClearDepth 0.75\n"
            "SetBlendMode 1\n"
            "SetFilterMode 0\n"
            "DrawIndexedTriangles null 3 3 indices 0,1,2 vertices 0,0,0.5,FFFFFFFF,0,0 4,0,0.5,FFFFFFFF,1,0 "
            "0,4,0.5,FFFFFFFF,0,1\n"
            "Flush\nSetRenderStateb 10 1\n"
            "Flush\nSetRenderStatef 7 0.5\n"
            "Flush\nSetRenderStatei 12 1\n"
            "Flush\nSetPerspective 0.1 0.5 0.1\n");
  EXPECT_EQ(g_core.perspective_near, 0.1f);
  EXPECT_EQ(g_core.perspective_far, 0.1f);
  EXPECT_EQ(g_core.eye_depth, 0.5f);

  // Far below near takes near; a sensible set is kept as it is.
  KD_SetPerspective(0.5f, 1, 0.2f);
  KD_SetPerspective(0.2f, 0.5f, 2);
  EXPECT_EQ(TakeLines("SetPerspective"), "SetPerspective 0.5 1 0.5\nSetPerspective 0.2 0.5 2\n");

  // Setting the depth makes no renderer call. It reaches the renderer in the z of later quads.
  KD_SetDepth(0.3f);
  EXPECT_EQ(KD_GetDepth(), 0.3f);
  EXPECT_EQ(TakeLines(), "") << "the depth only goes with the next quads";
}

TEST_F(DrawTest, TrianglesWithAnIndexOutsideTheVerticesAreRefused) {
  Load();
  const RenderVertex vertices[3] = {};
  // Three vertices allow indices 0 to 2, so the 3 at position 2 is the first one outside.
  const uint16_t indices[3] = {0, 1, 3};
  KD_DrawIndexedTriangles(nullptr, vertices, 3, indices, 3);
  KD_DrawIndexedTriangles(nullptr, vertices, 3, nullptr, 3);
  KD_DrawIndexedTriangles(nullptr, vertices, -1, indices, 3);
  EXPECT_EQ(TakeLines(), "");
  // Three calls are refused but one popup is expected, and it is about the bad index. Null indices
  // and a negative vertex count are refused silently.
  ASSERT_EQ(Popups().size(), 1u);
  EXPECT_NE(Popups()[0].find("index 2 is 3, but there are only 3 vertices"), std::string::npos) << Popups()[0];
}

TEST_F(DrawTest, NothingReachesAMissingRenderer) {
  // No Load in this test. Alpha 1 keeps the bitmap and the rectangle from being skipped for
  // transparency, so they get as far as the missing renderer.
  KD_SetAlpha(1);
  Bitmap sprite = ReadyBitmap("sprite", 8, 4, 1, 1);
  KD_DrawBitmap(&sprite, 0, 0);
  KD_DrawRect(0, 0, 1, 1);
  KD_DrawLine(0, 0, 1, 1);
  KD_SetPerspective(0.2f, 0.5f, 1);
  EXPECT_EQ(g_core.perspective_near, 0.2f) << "kept for the next renderer";
  // The calls with a result report failure. The draws above return nothing, so for them the test
  // is that they come back at all.
  EXPECT_FALSE(KD_SetRenderTarget(&sprite));
  EXPECT_FALSE(KD_SetClipRect(0, 0, 10, 10));
}

TEST_F(DrawTest, ClockCountsFromStart) {
  // Moves the start 5000 ms into the past instead of waiting. The unsigned subtraction may wrap
  // soon after the system starts, which cancels out in a 32-bit difference. The upper bound leaves
  // two seconds for a slow machine.
  g_core.start_time = timeGetTime() - 5000;
  uint32_t now = KD_GetTime();
  EXPECT_GE(now, 5000u);
  EXPECT_LT(now, 7000u);
}

}  // namespace
