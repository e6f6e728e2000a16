// Clearing the colour and the depth of the current render target.
#include "core/engine.h"
#include "draw/transform.h"

void KD_Clear(float red, float green, float blue) {
  RendImp* renderer = g_rendimp;
  if (renderer) renderer->Clear(red, green, blue);
}

void KD_ClearDepth(float z) {
  RendImp* renderer = g_rendimp;
  if (renderer) renderer->ClearDepth(z);
}
