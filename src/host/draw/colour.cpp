// The current colour and alpha, kept as the colour words of the working quad, and the blend and
// filter modes, which the renderer keeps.
#include "core/engine.h"
#include "draw/draw.h"
#include "draw/working_quad.h"

namespace {

void ColourWorkingQuad() {
  uint32_t colour = KDI_VertexColour(g_core.color_word);
  for (RenderVertex& vertex : g_core.quad) vertex.color = colour;
}

}  // namespace

void KD_SetColor(float red, float green, float blue) {
  g_core.color_red = red;
  g_core.color_green = green;
  g_core.color_blue = blue;
  g_core.color_word = (g_core.color_word & 0xFF000000u) | (KDI_ColourChannel(red) << 16) |
                      (KDI_ColourChannel(green) << 8) | KDI_ColourChannel(blue);
  ColourWorkingQuad();
}

void KD_SetAlpha(float alpha) {
  // Written so that NaN fails the first test and becomes 0.
  if (!(alpha > 0.0f)) {
    alpha = 0.0f;
  } else if (alpha > 1.0f) {
    alpha = 1.0f;
  }
  g_core.alpha = alpha;
  uint32_t alpha_byte = KDI_ColourChannel(alpha) << 24;
  g_core.color_word = (g_core.color_word & 0x00FFFFFFu) | alpha_byte;
  // Only the alpha byte: the colour bytes keep the start-up white (the colour word is 0 until the
  // first SetColor) or what a beam left there.
  for (RenderVertex& vertex : g_core.quad) vertex.color = (vertex.color & 0x00FFFFFFu) | alpha_byte;
}

void KD_SetBlendMode(int32_t mode) {
  RendImp* renderer = g_rendimp;
  if (renderer) renderer->SetBlendMode(mode);
}

void KD_SetFilterMode(int32_t mode) {
  RendImp* renderer = g_rendimp;
  if (renderer) renderer->SetFilterMode(mode);
}
