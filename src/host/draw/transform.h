// The transform stack, vertex callbacks, render targets, clipping, depth and render states.
#pragma once

#include <stdint.h>

#include "kalde/kalde.h"

// Milliseconds since PreInit.
uint32_t KD_GetTime();
void KD_PushTransform(const float* matrix16);
void KD_PopTransform();
float* KD_GetTransform(float* destination16);
void KD_AddVertexCallback(KdVertexCallback callback, void* argument);
void KD_RemoveLastVertexCallback();
kd_bool KD_RemoveVertexCallback(KdVertexCallback callback, void* argument);
void KD_ApplyVertexCallbacks(RenderVertex* vertex);
void KD_Clear(float red, float green, float blue);
kd_bool KD_SetClipRect(int32_t x, int32_t y, int32_t width, int32_t height);
void KD_ResetClipRect();
kd_bool KD_SetRenderTarget(Bitmap* target);
// Asks the main thread to switch drawing back to the screen when target is still the current
// render target at its next frame's drain (a thread that is not the main thread must not switch
// itself). Any switch before then makes the request moot.
void KDI_RequestScreenTarget(Bitmap* target);
// On the main thread: carries out that request, if one is waiting.
void KDI_ApplyRequestedScreenTarget();
void KD_DrawIndexedTriangles(Bitmap* bitmap, const RenderVertex* vertices, int32_t vertex_count,
                             const uint16_t* indices, int32_t index_count);
void KD_SetPerspective(float near_plane, float eye_depth, float far_plane);
void KD_SetDepth(float z);
float KD_GetDepth();
void KD_ClearDepth(float z);
void KD_SetRenderStateb(int32_t id, kd_bool value);
void KD_SetRenderStatef(int32_t id, float value);
void KD_SetRenderStatei(int32_t id, int32_t value);
