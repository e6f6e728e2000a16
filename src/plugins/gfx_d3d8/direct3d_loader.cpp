// Direct3DCreate8 is taken from the system's d3d8.dll at run time: not every tool chain ships an
// import library for it, and a missing Direct3D 8 must fail Init instead of the plug-in's load.
#include "gfx_d3d8/rendimp_d3d8.h"

namespace gfx_d3d8 {

IDirect3D8* WINAPI CreateSystemDirect3D8(UINT sdk_version) {
  // The library stays loaded for the life of the process, like an import would.
  static HMODULE library = LoadLibraryA("d3d8.dll");
  static Direct3DCreate8Fn create =
      library ? reinterpret_cast<Direct3DCreate8Fn>(reinterpret_cast<void*>(GetProcAddress(library, "Direct3DCreate8")))
              : nullptr;
  return create ? create(sdk_version) : nullptr;
}

}  // namespace gfx_d3d8
