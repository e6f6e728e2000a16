// Stand-in until the rest of the drawing front lands: the clock runs, everything else does nothing
// (the transform stack and Clear are real: transform_stack.cpp, clear.cpp).
#include <windows.h>
#include <mmsystem.h>

#include "core/engine.h"
#include "draw/transform.h"

uint32_t KD_GetTime() { return timeGetTime() - g_core.start_time; }
void KD_AddVertexCallback(KdVertexCallback, void*) {}
void KD_RemoveLastVertexCallback() {}
kd_bool KD_RemoveVertexCallback(KdVertexCallback, void*) { return 0; }
void KD_ApplyVertexCallbacks(RenderVertex*) {}
kd_bool KD_SetClipRect(int32_t, int32_t, int32_t, int32_t) { return 0; }
void KD_ResetClipRect() {}
kd_bool KD_SetRenderTarget(Bitmap*) { return 0; }
void KD_DrawIndexedTriangles(Bitmap*, const RenderVertex*, int32_t, const uint16_t*, int32_t) {}
void KD_SetPerspective(float, float, float) {}
void KD_SetDepth(float) {}
float KD_GetDepth() { return 0.0f; }
void KD_ClearDepth(float) {}
void KD_SetRenderStateb(int32_t, kd_bool) {}
void KD_SetRenderStatef(int32_t, float) {}
void KD_SetRenderStatei(int32_t, int32_t) {}
