// The shader registry: 32 named records in the core, used in order and never released. What a
// shader does is the renderer's; the host registers the records and forwards the calls.
#include "resources/shaders.h"

#include <cstdlib>
#include <cstring>

#include "core/engine.h"
#include "data/mutexes.h"
#include "draw/working_quad.h"
#include "log/print.h"

namespace {

constexpr const char kNoName[] = "!NONE";
constexpr const char kDot3Directional[] = "!DOT3_DIRECTIONAL";

// Under GET_SHADER: the entry of that name, or else the first entry without a name (index 32
// when the table is full). The walk stops at the first unnamed entry, so names stay in order.
int32_t FindOrFreeIndex(const char* name, bool* found) {
  *found = false;
  int32_t index = 0;
  int32_t used = g_core.shader_count < KD_MAX_SHADERS ? g_core.shader_count : KD_MAX_SHADERS;
  for (; index < used; ++index) {
    const char* entry_name = g_core.shaders[index].name;
    if (!entry_name) break;
    if (strcmp(entry_name, name) == 0) {
      *found = true;
      break;
    }
  }
  return index;
}

}  // namespace

Shader* KD_GetShader(const char* name) {
  if (!name) name = kNoName;
  Shader* shader;
  {
    EngineMutexScope registry(KD_MUTEX_GET_SHADER);
    bool found;
    int32_t index = FindOrFreeIndex(name, &found);
    if (found) return &g_core.shaders[index];
    KD_Print("..caching shader '%s'\n", name);
    if (index >= KD_MAX_SHADERS) {
      shader = nullptr;
    } else {
      char* copy = strdup(name);
      if (!copy) {
        KD_PrintEx(KD_LOG_ERROR, " ! Kalde out of memory for shader '%s'\n", name);
        return nullptr;
      }
      if (index == g_core.shader_count) ++g_core.shader_count;
      shader = &g_core.shaders[index];
      memset(shader, 0, sizeof *shader);
      shader->name = copy;
      shader->registered = 1;
      shader->type = strcmp(name, kDot3Directional) == 0 ? KD_SHADER_DOT3_DIRECTIONAL : KD_SHADER_PLAIN;
    }
  }
  if (!shader) {
    KD_PrintPopup(KD_LOG_WARNING, " ! Kalde out of free shaders.\n");
    return nullptr;
  }
  RendImp* renderer = g_rendimp;
  if (renderer) renderer->PrepareShader(shader);
  KD_Print("\n");
  return shader;
}

void KD_SelectShader(Shader* shader) {
  g_core.current_shader = shader;
  RendImp* renderer = g_rendimp;
  if (renderer) renderer->SetShader(shader);
}

void KD_SetShaderTexture(int32_t stage, Bitmap* bitmap) {
  RendImp* renderer = g_rendimp;
  if (renderer) renderer->SetShaderTexture(stage, bitmap);
}

void KD_SetShaderParameter(Shader* shader, int32_t index, const void* value32) {
  RendImp* renderer = g_rendimp;
  if (renderer) renderer->SetShaderParameter(shader, index, value32);
}

void KD_DrawBitmapShaded(Bitmap* bitmap, float center_x, float center_y, float angle, float scale) {
  if (!bitmap) return;
  KDI_PlaceRotatedBitmap(bitmap, center_x, center_y, angle, scale);
  KDI_DrawWorkingShaderQuad(bitmap);
}
