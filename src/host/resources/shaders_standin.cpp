// Stand-in until the shader registry lands: no shader is ever made.
#include "resources/shaders.h"

Shader* KD_GetShader(const char*) { return nullptr; }
void KD_SelectShader(Shader*) {}
void KD_SetShaderTexture(int32_t, Bitmap*) {}
void KD_SetShaderParameter(Shader*, int32_t, const void*) {}
void KD_DrawBitmapShaded(Bitmap*, float, float, float, float) {}
