// A recording stand-in for Direct3D 8: the Direct3D object, the device, textures and surfaces,
// with real reference counts (resources hold their device as Wine's Direct3D 8 does), failures
// the test scripts, and every state and draw the renderer sends kept for assertions.
#pragma once

#include <windows.h>
#include <d3d8.h>

#include <map>
#include <string>
#include <vector>

#include "kalde/render.h"

namespace gfx_test {

// Failures and answers a test sets before the renderer asks.
struct FakeScript {
  HRESULT create_device = D3D_OK;
  HRESULT create_texture = D3D_OK;
  HRESULT get_surface_level = D3D_OK;
  HRESULT lock = D3D_OK;
  bool lock_gives_null = false;
  HRESULT present = D3D_OK;
  HRESULT cooperative_level = D3D_OK;
  int reset_failures = 0;        // the next resets fail this many times
  HRESULT begin_scene = D3D_OK;
  HRESULT set_viewport = D3D_OK; // also refused when the viewport leaves the target
  int pitch_padding = 16;        // bytes after each locked row, so that pitch != 4 x width
  std::vector<D3DDISPLAYMODE> modes = {{640, 480, 60, D3DFMT_X8R8G8B8}, {800, 600, 60, D3DFMT_X8R8G8B8}};
  UINT back_buffer_width = 800, back_buffer_height = 600; // size of a windowed back buffer
};

struct FakeDraw {
  D3DPRIMITIVETYPE type;
  bool indexed;
  UINT vertex_count;
  UINT primitive_count;
  IDirect3DBaseTexture8* texture;  // stage 0 when drawn
  std::vector<RenderVertex> vertices;
  std::vector<uint16_t> indices;
  DWORD blending, source_blend, destination_blend;
};

struct FakeClear {
  DWORD flags;
  D3DCOLOR colour;
  float z;
};

class FakeTexture;
class FakeSurface;
class FakeDevice;
class FakeDirect3D;

// Everything the fake records, kept apart from the objects so it outlives them.
struct FakeWorld {
  FakeScript script;
  std::vector<std::string> calls;  // ordered names of the calls that change the device or draw
  // Creation.
  int direct3d_created = 0;
  int devices_created = 0;
  D3DPRESENT_PARAMETERS created_with = {};
  DWORD behaviour_flags = 0;
  HWND focus_window = nullptr;
  // Device state.
  std::map<DWORD, DWORD> render_states;
  std::map<DWORD, DWORD> stage_states[8];
  IDirect3DBaseTexture8* textures[8] = {};
  std::map<DWORD, D3DMATRIX> transforms;
  D3DVIEWPORT8 viewport = {};
  DWORD vertex_shader = 0;
  IDirect3DSurface8* render_target = nullptr;
  bool depth_attached = true;
  bool in_scene = false;
  int scenes = 0;
  std::vector<FakeDraw> draws;
  std::vector<FakeClear> clears;
  int presents = 0;
  int resets = 0;
  // Live objects.
  int live_textures = 0;
  int live_default_pool_textures = 0;
  FakeDevice* device = nullptr;
  FakeDirect3D* direct3d = nullptr;

  int Count(const std::string& call) const;
  void Forget() { calls.clear(); draws.clear(); clears.clear(); }
};

// The world the next FakeDirect3DCreate8 uses; a test installs its own.
extern FakeWorld* g_fake_world;

// The test's Direct3DCreate8: null when no world is installed.
IDirect3D8* WINAPI FakeDirect3DCreate8(UINT sdk_version);

// Surface level 0 memory of a fake texture (for checking uploads), its pitch and description.
const uint8_t* FakeTextureMemory(IDirect3DBaseTexture8* texture, int* pitch);
D3DSURFACE_DESC FakeTextureDesc(IDirect3DBaseTexture8* texture);
ULONG FakeRefCount(IUnknown* object);

}  // namespace gfx_test
