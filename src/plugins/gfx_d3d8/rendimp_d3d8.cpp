// The RendImpD3D8 operations that only answer questions about the plug-in.
#include "gfx_d3d8/rendimp_d3d8.h"

namespace gfx_d3d8 {

RendImpD3D8::RendImpD3D8(Direct3DCreate8Fn create_direct3d) : create_direct3d_(create_direct3d) {}

bool RendImpD3D8::IsSupported() { return true; }

// Direct3D 8 devices are made without the multithreaded flag: the host brings uploads and releases
// from its loader threads to the main thread.
bool RendImpD3D8::IsThreadSafe() { return false; }

const char* RendImpD3D8::GetName() { return "Direct3D8"; }

// Colours and A8R8G8B8 texels are 0xAARRGGBB words.
int32_t RendImpD3D8::GetPixelOrder() { return KD_PIXEL_ORDER_BGRA; }

// A resolution change always goes through a full Shutdown and Init.
bool RendImpD3D8::ChangeDisplayMode(int32_t, int32_t, bool) { return false; }

void RendImpD3D8::SetActive(bool) {}

bool RendImpD3D8::Reserved10(void*) { return false; }
void RendImpD3D8::Reserved34() {}
void RendImpD3D8::Reserved35() {}

// The kd table arrives with Init; nothing to keep yet.
bool RendImpD3D8::SetEngineInterface(KdTable*) { return true; }

bool RendImpD3D8::PrepareShader(Shader*) { return true; }
void RendImpD3D8::ReleaseShader(Shader*) {}

}  // namespace gfx_d3d8
