// What the drawing operations share: the readiness test, the colour conversions and the last
// step of every quad (vertex callbacks, then the renderer).
#pragma once

#include <stdint.h>

#include "kalde/kalde.h"

// Not null, loaded, and holding a texture in the renderer.
bool KDI_IsDrawable(const Bitmap* bitmap);

// value x 255 truncated toward zero, low 8 bits kept (no clamping; out-of-range and NaN give 0).
uint32_t KDI_ColourChannel(float value);

// A 0xAARRGGBB word as the renderer takes it in a vertex: red and blue exchanged when its pixel
// order is R, G, B, A.
uint32_t KDI_VertexColour(uint32_t argb);
uint32_t KDI_SwapRedBlue(uint32_t colour);

// Runs the active vertex callbacks on count vertices (nothing when none is registered).
void KDI_RunVertexCallbacks(RenderVertex* vertices, int32_t count);

// Hands the working quad to the renderer: DrawQuad with a bitmap, DrawColorQuad without. The
// callbacks rewrite a copy, so what they change never leaks into the current colour or depth.
void KDI_DrawWorkingQuad(Bitmap* bitmap);

// Fills the working quad's corners and texture coordinates for the whole bitmap turned by angle
// about the centre and scaled (odd sizes shifted half a pixel to stay on the pixel grid).
void KDI_PlaceRotatedBitmap(const Bitmap* bitmap, float center_x, float center_y, float angle, float scale);

// Hands the working quad to the renderer's DrawShaderQuad, after the callbacks (on a copy).
void KDI_DrawWorkingShaderQuad(Bitmap* bitmap);

// Hands the program quad to the renderer the same way, after the callbacks (which rewrite it in
// place: it is the program's copy). False when no renderer is loaded.
bool KDI_DrawProgramQuad(Bitmap* bitmap);
