// The plug-in's one export: the host finds the renderer by this undecorated name.
#include <new>

#include "gfx_d3d8/rendimp_d3d8.h"

namespace gfx_d3d8 {

RendImp* GetPluginRendImp() {
  // Created on the first call and never deleted: the host keeps the pointer until it unloads us.
  static RendImp* instance = new (std::nothrow) RendImpD3D8(CreateSystemDirect3D8);
  return instance;
}

}  // namespace gfx_d3d8

extern "C" __declspec(dllexport) RendImp* KALDE_RendImp_GetInterface(void) { return gfx_d3d8::GetPluginRendImp(); }
