/*
 * Answers Direct3D 8 calls from memory: state, draws, clears and the names of many calls go into
 * the FakeWorld at g_fake_world, and failures come from its script. FakeDirect3DCreate8 hands out
 * the Direct3D object, which creates the device, which creates textures that each embed one level
 * 0 surface. References point upwards: a texture or back buffer in use holds its device, and the
 * device holds its Direct3D object. Bindings inside the device are counted apart from references,
 * and a texture goes when both reach zero. The world must be installed first and stay until the
 * last object is released.
 */
#include "fake_d3d8.h"

#include <string.h>

namespace gfx_test {

// Borrowed, not owned: nothing here allocates or deletes the world. FakeDirect3DCreate8 is the one
// place that tests it for null; the objects dereference it directly.
FakeWorld* g_fake_world = nullptr;

// Compares whole names and adds each result as 0 or 1, so Count("Draw") leaves out
// "DrawOutsideScene". A misspelt name simply counts 0.
int FakeWorld::Count(const std::string& call) const {
  int count = 0;
  for (const std::string& c : calls) count += c == call;
  return count;
}

// The parameter list is passed in its own parentheses, so its commas do not split the macro
// argument. A stub records nothing and leaves its out parameters untouched.
#define FAKE_STUB(name, params) \
  HRESULT STDMETHODCALLTYPE name params override { return D3DERR_INVALIDCALL; }

// What every fake resource answers alike: no interfaces to query, no device to hand out, no data.
#define FAKE_RESOURCE_BASICS                                                                \
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; } \
  ULONG STDMETHODCALLTYPE AddRef() override;                                                \
  ULONG STDMETHODCALLTYPE Release() override;                                               \
  FAKE_STUB(GetDevice, (IDirect3DDevice8**))                                                \
  FAKE_STUB(SetPrivateData, (REFGUID, const void*, DWORD, DWORD))                           \
  FAKE_STUB(GetPrivateData, (REFGUID, void*, DWORD*))                                       \
  FAKE_STUB(FreePrivateData, (REFGUID))

class FakeDevice;

// A surface: level 0 of a texture (its count is the texture's) or the device's back buffer.
class FakeSurface : public IDirect3DSurface8 {
 public:
  // Each pixel takes 4 bytes whatever the format: width 16 with padding 16 gives a pitch of 80,
  // and 16 rows take 1280 bytes. The 0xCD fill makes bytes that were not written differ from
  // zeroed ones.
  FakeSurface(FakeDevice* device, FakeTexture* container, UINT width, UINT height, D3DFORMAT format, DWORD usage,
              D3DPOOL pool, int pitch_padding)
      : device_(device), container_(container), width_(width), height_(height), format_(format), usage_(usage),
        pool_(pool), pitch_(static_cast<int>(width) * 4 + pitch_padding),
        memory_(static_cast<size_t>(pitch_) * height, 0xCD) {}
  virtual ~FakeSurface() {}

  FAKE_RESOURCE_BASICS
  FAKE_STUB(GetContainer, (REFIID, void**))
  HRESULT STDMETHODCALLTYPE GetDesc(D3DSURFACE_DESC* desc) override {
    *desc = D3DSURFACE_DESC();
    desc->Format = format_;
    desc->Type = D3DRTYPE_SURFACE;
    desc->Usage = usage_;
    desc->Pool = pool_;
    // Counts the row padding too, so a 16 x 16 surface with 16 bytes of padding reports 1280, not
    // 1024.
    desc->Size = static_cast<UINT>(memory_.size());
    desc->Width = width_;
    desc->Height = height_;
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  // Succeeds once per successful LockRect. Unlike LockRect it adds no name to the recorded calls.
  HRESULT STDMETHODCALLTYPE UnlockRect() override {
    if (!locked_) return D3DERR_INVALIDCALL;
    locked_ = false;
    return D3D_OK;
  }

  // A plain pointer; the counted reference on the device exists only while the texture or back
  // buffer has a nonzero count.
  FakeDevice* device_;
  // Null for the back buffer. It decides whose count AddRef and Release change, and whether
  // UseTarget has a texture binding to count.
  FakeTexture* container_;
  UINT width_, height_;
  D3DFORMAT format_;
  DWORD usage_;
  D3DPOOL pool_;
  // Must stay declared before memory_: members are initialised in declaration order, and the
  // buffer size is computed from the pitch.
  int pitch_;
  std::vector<uint8_t> memory_;
  bool locked_ = false;
  // Starts at 0 because the device owns the back buffer by plain delete; a value above 0 means
  // that a caller still holds it, which makes Reset refuse.
  ULONG own_refs_ = 0;  // back buffer only
};

// The surface is a member, so texture and surface share one allocation and one reference count.
// The object deletes itself, and must therefore be created with new.
class FakeTexture : public IDirect3DTexture8 {
 public:
  FakeTexture(FakeDevice* device, UINT width, UINT height, DWORD usage, D3DFORMAT format, D3DPOOL pool);
  virtual ~FakeTexture() {}

  FAKE_RESOURCE_BASICS
  DWORD STDMETHODCALLTYPE SetPriority(DWORD) override { return 0; }
  DWORD STDMETHODCALLTYPE GetPriority() override { return 0; }
  void STDMETHODCALLTYPE PreLoad() override {}
  D3DRESOURCETYPE STDMETHODCALLTYPE GetType() override { return D3DRTYPE_TEXTURE; }
  DWORD STDMETHODCALLTYPE SetLOD(DWORD) override { return 0; }
  DWORD STDMETHODCALLTYPE GetLOD() override { return 0; }
  DWORD STDMETHODCALLTYPE GetLevelCount() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override {
    if (level != 0) return D3DERR_INVALIDCALL;
    return surface_.GetDesc(desc);
  }
  HRESULT STDMETHODCALLTYPE GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) override {
    // A scripted failure is reported as D3DERR_INVALIDCALL whatever code was set, and the out
    // pointer is left as it was.
    if (level != 0 || FAILED(g_fake_world->script.get_surface_level)) return D3DERR_INVALIDCALL;
    // Lands on the texture's count: a new texture goes from 1 to 2, and the caller must release
    // the surface to bring it back.
    surface_.AddRef();
    *surface = &surface_;
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override {
    return level == 0 ? surface_.LockRect(locked, rect, flags) : D3DERR_INVALIDCALL;
  }
  HRESULT STDMETHODCALLTYPE UnlockRect(UINT level) override {
    return level == 0 ? surface_.UnlockRect() : D3DERR_INVALIDCALL;
  }
  FAKE_STUB(AddDirtyRect, (const RECT*))

  void Bind() { ++bindings_; }
  // May delete this object, so a caller must not touch the texture afterwards.
  void Unbind() {
    --bindings_;
    DestroyWhenUnused();
  }
  void DestroyWhenUnused();

  FakeDevice* device_;
  FakeSurface surface_;
  // The constructor raises this from 0 to 1 through AddRef, which is also the step that takes the
  // reference on the device.
  ULONG refs_ = 0;
  // A texture bound to two stages counts 2 here. None of it shows in the values AddRef and Release
  // return.
  int bindings_ = 0;  // stage and render-target bindings held inside the device
};

// Keeps just its count, its parent and its two target pointers; the other device state sits in
// FakeWorld, where a test can still read it after the device is gone.
class FakeDevice : public IDirect3DDevice8 {
 public:
  FakeDevice(FakeDirect3D* direct3d, UINT width, UINT height);
  virtual ~FakeDevice() {}
  FakeWorld& W() { return *g_fake_world; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE TestCooperativeLevel() override {
    W().calls.push_back("TestCooperativeLevel");
    return W().script.cooperative_level;
  }
  // 64 << 20 is 67108864 bytes, or 64 MiB; creating textures does not lower it.
  UINT STDMETHODCALLTYPE GetAvailableTextureMem() override { return 64u << 20; }
  FAKE_STUB(ResourceManagerDiscardBytes, (DWORD))
  FAKE_STUB(GetDirect3D, (IDirect3D8**))
  FAKE_STUB(GetDeviceCaps, (D3DCAPS8*))
  FAKE_STUB(GetDisplayMode, (D3DDISPLAYMODE*))
  FAKE_STUB(GetCreationParameters, (D3DDEVICE_CREATION_PARAMETERS*))
  FAKE_STUB(SetCursorProperties, (UINT, UINT, IDirect3DSurface8*))
  void STDMETHODCALLTYPE SetCursorPosition(UINT, UINT, DWORD) override {}
  WINBOOL STDMETHODCALLTYPE ShowCursor(WINBOOL) override { return FALSE; }
  FAKE_STUB(CreateAdditionalSwapChain, (D3DPRESENT_PARAMETERS*, IDirect3DSwapChain8**))
  HRESULT STDMETHODCALLTYPE Reset(D3DPRESENT_PARAMETERS* pp) override;
  HRESULT STDMETHODCALLTYPE Present(const RECT* source, const RECT* destination, HWND window,
                                    const RGNDATA* dirty) override {
    // Name and counter are recorded before the arguments are checked, so a refused or scripted
    // failing present counts as well.
    W().calls.push_back("Present");
    ++W().presents;
    if (source || destination || window || dirty) return D3DERR_INVALIDCALL;
    return W().script.present;
  }
  FAKE_STUB(GetBackBuffer, (UINT, D3DBACKBUFFER_TYPE, IDirect3DSurface8**))
  FAKE_STUB(GetRasterStatus, (D3DRASTER_STATUS*))
  void STDMETHODCALLTYPE SetGammaRamp(DWORD, const D3DGAMMARAMP*) override {}
  void STDMETHODCALLTYPE GetGammaRamp(D3DGAMMARAMP*) override {}
  HRESULT STDMETHODCALLTYPE CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                          D3DPOOL pool, IDirect3DTexture8** texture) override {
    W().calls.push_back("CreateTexture");
    // Exactly one level is accepted; 0, which asks Direct3D for a full mip chain, is refused too.
    // The script's own failure code is not passed on.
    if (FAILED(W().script.create_texture) || levels != 1 || width == 0 || height == 0) return D3DERR_INVALIDCALL;
    // Direct3D 8 keeps render targets in the default pool. Reset depends on this rule when it
    // drops the current target without unbinding it.
    if ((usage & D3DUSAGE_RENDERTARGET) && pool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
    *texture = new FakeTexture(this, width, height, usage, format, pool);
    return D3D_OK;
  }
  FAKE_STUB(CreateVolumeTexture, (UINT, UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DVolumeTexture8**))
  FAKE_STUB(CreateCubeTexture, (UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DCubeTexture8**))
  FAKE_STUB(CreateVertexBuffer, (UINT, DWORD, DWORD, D3DPOOL, IDirect3DVertexBuffer8**))
  FAKE_STUB(CreateIndexBuffer, (UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DIndexBuffer8**))
  FAKE_STUB(CreateRenderTarget, (UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, WINBOOL, IDirect3DSurface8**))
  FAKE_STUB(CreateDepthStencilSurface, (UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, IDirect3DSurface8**))
  FAKE_STUB(CreateImageSurface, (UINT, UINT, D3DFORMAT, IDirect3DSurface8**))
  FAKE_STUB(CopyRects, (IDirect3DSurface8*, const RECT*, UINT, IDirect3DSurface8*, const POINT*))
  FAKE_STUB(UpdateTexture, (IDirect3DBaseTexture8*, IDirect3DBaseTexture8*))
  FAKE_STUB(GetFrontBuffer, (IDirect3DSurface8*))
  HRESULT STDMETHODCALLTYPE SetRenderTarget(IDirect3DSurface8* target, IDirect3DSurface8* depth) override;
  HRESULT STDMETHODCALLTYPE GetRenderTarget(IDirect3DSurface8** target) override {
    // The caller owns this reference. Held on the back buffer, it makes Reset fail until it is
    // released.
    current_target_->AddRef();
    *target = current_target_;
    return D3D_OK;
  }
  FAKE_STUB(GetDepthStencilSurface, (IDirect3DSurface8**))
  HRESULT STDMETHODCALLTYPE BeginScene() override {
    W().calls.push_back("BeginScene");
    // A scripted failure takes precedence and keeps its own code; a nested BeginScene gets
    // D3DERR_INVALIDCALL. Either way the scene flag and the scene counter stay unchanged.
    if (FAILED(W().script.begin_scene) || W().in_scene) return FAILED(W().script.begin_scene) ? W().script.begin_scene : D3DERR_INVALIDCALL;
    W().in_scene = true;
    ++W().scenes;
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE EndScene() override {
    W().calls.push_back("EndScene");
    if (!W().in_scene) return D3DERR_INVALIDCALL;
    W().in_scene = false;
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE Clear(DWORD rect_count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z,
                                  DWORD) override {
    W().calls.push_back("Clear");
    // Only clears of the whole viewport are accepted. A refused one leaves its name in calls but
    // no entry in clears.
    if (rect_count || rects) return D3DERR_INVALIDCALL;
    // Colour and depth are kept even when the flags do not select them; the stencil value is
    // dropped.
    W().clears.push_back({flags, colour, z});
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override {
    W().calls.push_back("SetTransform");
    // Stores a copy of the matrix as given, so the caller may reuse its own; the pointer must not
    // be null.
    W().transforms[state] = *matrix;
    return D3D_OK;
  }
  FAKE_STUB(GetTransform, (D3DTRANSFORMSTATETYPE, D3DMATRIX*))
  FAKE_STUB(MultiplyTransform, (D3DTRANSFORMSTATETYPE, const D3DMATRIX*))
  HRESULT STDMETHODCALLTYPE SetViewport(const D3DVIEWPORT8* viewport) override;
  FAKE_STUB(GetViewport, (D3DVIEWPORT8*))
  FAKE_STUB(SetMaterial, (const D3DMATERIAL8*))
  FAKE_STUB(GetMaterial, (D3DMATERIAL8*))
  FAKE_STUB(SetLight, (DWORD, const D3DLIGHT8*))
  FAKE_STUB(GetLight, (DWORD, D3DLIGHT8*))
  FAKE_STUB(LightEnable, (DWORD, WINBOOL))
  FAKE_STUB(GetLightEnable, (DWORD, WINBOOL*))
  FAKE_STUB(SetClipPlane, (DWORD, const float*))
  FAKE_STUB(GetClipPlane, (DWORD, float*))
  HRESULT STDMETHODCALLTYPE SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
    W().calls.push_back("SetRenderState");
    W().render_states[state] = value;
    return D3D_OK;
  }
  FAKE_STUB(GetRenderState, (D3DRENDERSTATETYPE, DWORD*))
  FAKE_STUB(BeginStateBlock, ())
  FAKE_STUB(EndStateBlock, (DWORD*))
  FAKE_STUB(ApplyStateBlock, (DWORD))
  FAKE_STUB(CaptureStateBlock, (DWORD))
  FAKE_STUB(DeleteStateBlock, (DWORD))
  FAKE_STUB(CreateStateBlock, (D3DSTATEBLOCKTYPE, DWORD*))
  FAKE_STUB(SetClipStatus, (const D3DCLIPSTATUS8*))
  FAKE_STUB(GetClipStatus, (D3DCLIPSTATUS8*))
  FAKE_STUB(GetTexture, (DWORD, IDirect3DBaseTexture8**))
  HRESULT STDMETHODCALLTYPE SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override {
    W().calls.push_back("SetTexture");
    if (stage >= 8) return D3DERR_INVALIDCALL;
    // Binding the new texture before unbinding the old one matters when both are the same: its
    // bindings go 1, 2, 1. The other order would pass through 0 and delete a texture that has no
    // references left.
    if (texture) static_cast<FakeTexture*>(texture)->Bind();
    IDirect3DBaseTexture8* previous = W().textures[stage];
    W().textures[stage] = texture;
    // This may destroy the old texture; by now the stage slot already holds the new pointer.
    if (previous) static_cast<FakeTexture*>(previous)->Unbind();
    return D3D_OK;
  }
  FAKE_STUB(GetTextureStageState, (DWORD, D3DTEXTURESTAGESTATETYPE, DWORD*))
  HRESULT STDMETHODCALLTYPE SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override {
    W().calls.push_back("SetTextureStageState");
    if (stage >= 8) return D3DERR_INVALIDCALL;
    W().stage_states[stage][type] = value;
    return D3D_OK;
  }
  FAKE_STUB(ValidateDevice, (DWORD*))
  FAKE_STUB(GetInfo, (DWORD, void*, DWORD))
  FAKE_STUB(SetPaletteEntries, (UINT, const PALETTEENTRY*))
  FAKE_STUB(GetPaletteEntries, (UINT, PALETTEENTRY*))
  FAKE_STUB(SetCurrentTexturePalette, (UINT))
  FAKE_STUB(GetCurrentTexturePalette, (UINT*))
  FAKE_STUB(DrawPrimitive, (D3DPRIMITIVETYPE, UINT, UINT))
  FAKE_STUB(DrawIndexedPrimitive, (D3DPRIMITIVETYPE, UINT, UINT, UINT, UINT))
  HRESULT STDMETHODCALLTYPE DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitive_count, const void* data,
                                            UINT stride) override {
    // A strip shares its inner points: 1 line needs 2 vertices, 3 lines need 4. Other types are
    // counted as separate triangles, so 2 primitives need 6.
    const UINT vertices = type == D3DPT_LINESTRIP ? primitive_count + 1 : 3 * primitive_count;
    return RecordDraw(type, false, vertices, primitive_count, nullptr, data, stride);
  }
  HRESULT STDMETHODCALLTYPE DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT min_index, UINT vertex_count,
                                                   UINT primitive_count, const void* indices, D3DFORMAT index_format,
                                                   const void* data, UINT stride) override {
    // RecordDraw reads the indices as uint16_t and copies vertices from the start of the data,
    // hence these two conditions.
    if (min_index != 0 || index_format != D3DFMT_INDEX16) return D3DERR_INVALIDCALL;
    return RecordDraw(type, true, vertex_count, primitive_count, static_cast<const uint16_t*>(indices), data, stride);
  }
  FAKE_STUB(ProcessVertices, (UINT, UINT, UINT, IDirect3DVertexBuffer8*, DWORD))
  FAKE_STUB(CreateVertexShader, (const DWORD*, const DWORD*, DWORD*, DWORD))
  HRESULT STDMETHODCALLTYPE SetVertexShader(DWORD handle) override {
    W().calls.push_back("SetVertexShader");
    W().vertex_shader = handle;
    return D3D_OK;
  }
  FAKE_STUB(GetVertexShader, (DWORD*))
  FAKE_STUB(DeleteVertexShader, (DWORD))
  FAKE_STUB(SetVertexShaderConstant, (DWORD, const void*, DWORD))
  FAKE_STUB(GetVertexShaderConstant, (DWORD, void*, DWORD))
  FAKE_STUB(GetVertexShaderDeclaration, (DWORD, void*, DWORD*))
  FAKE_STUB(GetVertexShaderFunction, (DWORD, void*, DWORD*))
  FAKE_STUB(SetStreamSource, (UINT, IDirect3DVertexBuffer8*, UINT))
  FAKE_STUB(GetStreamSource, (UINT, IDirect3DVertexBuffer8**, UINT*))
  FAKE_STUB(SetIndices, (IDirect3DIndexBuffer8*, UINT))
  FAKE_STUB(GetIndices, (IDirect3DIndexBuffer8**, UINT*))
  FAKE_STUB(CreatePixelShader, (const DWORD*, DWORD*))
  FAKE_STUB(SetPixelShader, (DWORD))
  FAKE_STUB(GetPixelShader, (DWORD*))
  FAKE_STUB(DeletePixelShader, (DWORD))
  FAKE_STUB(SetPixelShaderConstant, (DWORD, const void*, DWORD))
  FAKE_STUB(GetPixelShaderConstant, (DWORD, void*, DWORD))
  FAKE_STUB(GetPixelShaderFunction, (DWORD, void*, DWORD*))
  FAKE_STUB(DrawRectPatch, (UINT, const float*, const D3DRECTPATCH_INFO*))
  FAKE_STUB(DrawTriPatch, (UINT, const float*, const D3DTRIPATCH_INFO*))
  FAKE_STUB(DeletePatch, (UINT))

  HRESULT RecordDraw(D3DPRIMITIVETYPE type, bool indexed, UINT vertex_count, UINT primitive_count,
                     const uint16_t* indices, const void* data, UINT stride) {
    // A draw outside a scene is marked by its name alone and is still stored in draws, so a test
    // has to count "DrawOutsideScene" to notice it.
    W().calls.push_back(W().in_scene ? "Draw" : "DrawOutsideScene");
    if (stride != sizeof(RenderVertex) || !data || primitive_count == 0) return D3DERR_INVALIDCALL;
    FakeDraw draw;
    draw.type = type;
    draw.indexed = indexed;
    draw.vertex_count = vertex_count;
    draw.primitive_count = primitive_count;
    // Kept without a reference: good for comparing addresses, but it may dangle once the texture
    // is destroyed.
    draw.texture = W().textures[0];
    const RenderVertex* vertices = static_cast<const RenderVertex*>(data);
    // Copied at once, because the caller's vertex data need only live for the duration of the
    // call.
    draw.vertices.assign(vertices, vertices + vertex_count);
    // Three indices per triangle: 128 primitives copy 384 indices.
    if (indices) draw.indices.assign(indices, indices + 3 * primitive_count);
    // Reading with [] adds a 0 entry for a state that was not set, so the draw then shows 0.
    draw.blending = W().render_states[D3DRS_ALPHABLENDENABLE];
    draw.source_blend = W().render_states[D3DRS_SRCBLEND];
    draw.destination_blend = W().render_states[D3DRS_DESTBLEND];
    W().draws.push_back(draw);
    return D3D_OK;
  }
  void UseTarget(FakeSurface* target);
  UINT TargetWidth() const { return current_target_->width_; }
  UINT TargetHeight() const { return current_target_->height_; }

  ULONG refs_ = 1;
  FakeDirect3D* direct3d_;
  // Owned: created by the constructor and Reset, deleted by Reset and the final Release.
  FakeSurface* back_buffer_;
  // Not null after construction. It points at the back buffer or at a texture's surface, which the
  // binding keeps alive.
  FakeSurface* current_target_;
};

class FakeDirect3D : public IDirect3D8 {
 public:
  FakeDirect3D() { ++g_fake_world->direct3d_created; }
  virtual ~FakeDirect3D() {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG refs = --refs_;
    if (refs == 0) {
      // Cleared only if it still names this object, since a later FakeDirect3DCreate8 may have
      // replaced it.
      if (g_fake_world->direct3d == this) g_fake_world->direct3d = nullptr;
      delete this;
    }
    return refs;
  }
  FAKE_STUB(RegisterSoftwareDevice, (void*))
  UINT STDMETHODCALLTYPE GetAdapterCount() override { return 1; }
  FAKE_STUB(GetAdapterIdentifier, (UINT, DWORD, D3DADAPTER_IDENTIFIER8*))
  UINT STDMETHODCALLTYPE GetAdapterModeCount(UINT adapter) override {
    // Shares its limit with EnumAdapterModes: with the two default modes, indices 0 and 1 are
    // valid and 2 is refused.
    return adapter == 0 ? static_cast<UINT>(g_fake_world->script.modes.size()) : 0;
  }
  HRESULT STDMETHODCALLTYPE EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* out) override {
    if (adapter != 0 || mode >= g_fake_world->script.modes.size()) return D3DERR_INVALIDCALL;
    *out = g_fake_world->script.modes[mode];
    return D3D_OK;
  }
  FAKE_STUB(GetAdapterDisplayMode, (UINT, D3DDISPLAYMODE*))
  FAKE_STUB(CheckDeviceType, (UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, WINBOOL))
  FAKE_STUB(CheckDeviceFormat, (UINT, D3DDEVTYPE, D3DFORMAT, DWORD, D3DRESOURCETYPE, D3DFORMAT))
  FAKE_STUB(CheckDeviceMultiSampleType, (UINT, D3DDEVTYPE, D3DFORMAT, WINBOOL, D3DMULTISAMPLE_TYPE))
  FAKE_STUB(CheckDepthStencilMatch, (UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, D3DFORMAT))
  FAKE_STUB(GetDeviceCaps, (UINT, D3DDEVTYPE, D3DCAPS8*))
  HMONITOR STDMETHODCALLTYPE GetAdapterMonitor(UINT) override { return nullptr; }
  HRESULT STDMETHODCALLTYPE CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus, DWORD flags,
                                         D3DPRESENT_PARAMETERS* pp, IDirect3DDevice8** device) override {
    FakeWorld& w = *g_fake_world;
    w.calls.push_back("CreateDevice");
    // Copied before the size is filled in below, so a test sees what the caller asked for, even if
    // creation then fails.
    w.created_with = *pp;
    w.behaviour_flags = flags;
    w.focus_window = focus;
    if (FAILED(w.script.create_device) || adapter != 0 || type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
    // A windowed back buffer takes its size from the script, 800 x 600 by default, and the caller
    // reads it back from pp. Full screen keeps the requested size.
    if (pp->Windowed) {
      pp->BackBufferWidth = w.script.back_buffer_width;
      pp->BackBufferHeight = w.script.back_buffer_height;
    }
    FakeDevice* created = new FakeDevice(this, pp->BackBufferWidth, pp->BackBufferHeight);
    ++w.devices_created;
    *device = created;
    return D3D_OK;
  }
  ULONG refs_ = 1;
};

// ---- reference counting ------------------------------------------------------------------

ULONG FakeSurface::AddRef() {
  if (container_) return container_->AddRef();
  // The first outside reference to the back buffer takes one on the device, and Release gives it
  // back with the last.
  if (own_refs_++ == 0) device_->AddRef();
  return own_refs_;
}

ULONG FakeSurface::Release() {
  if (container_) return container_->Release();
  if (own_refs_ == 0) {
    // Recorded instead of letting the unsigned count wrap round, so a test can look for the name.
    g_fake_world->calls.push_back("OverRelease");
    return 0;
  }
  const ULONG refs = --own_refs_;
  // This may be the device's last reference, in which case the device deletes this surface too;
  // the result therefore comes from the local copy.
  if (refs == 0) device_->Release();
  return refs;
}

// Grants one whole-surface lock at a time. A rectangle, or a flag other than D3DLOCK_NOSYSLOCK,
// such as D3DLOCK_READONLY, is refused, and the name is recorded in either case.
HRESULT FakeSurface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  g_fake_world->calls.push_back("LockRect");
  if (FAILED(g_fake_world->script.lock) || locked_ || rect || (flags & ~D3DLOCK_NOSYSLOCK)) return D3DERR_INVALIDCALL;
  // Covers the back buffer as well, which is created with the render target usage.
  if (usage_ & D3DUSAGE_RENDERTARGET) return D3DERR_INVALIDCALL;
  locked_ = true;
  locked->Pitch = pitch_;
  // With lock_gives_null the call succeeds with a null pointer, and the surface still counts as
  // locked until UnlockRect.
  locked->pBits = g_fake_world->script.lock_gives_null ? nullptr : memory_.data();
  return D3D_OK;
}

// The surface receives this while the texture is still being built, so its constructor may store
// the pointer but not call through it.
FakeTexture::FakeTexture(FakeDevice* device, UINT width, UINT height, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : device_(device), surface_(device, this, width, height, format, usage, pool, g_fake_world->script.pitch_padding) {
  ++g_fake_world->live_textures;
  if (pool == D3DPOOL_DEFAULT) ++g_fake_world->live_default_pool_textures;
  // Gives the creator its reference; going from 0 to 1 also adds one to the device.
  AddRef();
}

ULONG FakeTexture::AddRef() {
  if (refs_++ == 0) device_->AddRef();  // a texture in use keeps its device
  return refs_;
}

ULONG FakeTexture::Release() {
  // A texture can have no references and still exist because it is bound, so a surplus release can
  // reach this point.
  if (refs_ == 0) {
    g_fake_world->calls.push_back("OverRelease");
    return 0;
  }
  const ULONG refs = --refs_;
  if (refs == 0) {
    // Read out first, because the next call may delete this texture.
    FakeDevice* device = device_;
    DestroyWhenUnused();
    // Comes last: if this ends the device, its clean-up unbinds, and so destroys, a texture that
    // was still bound. Only locals are used afterwards.
    device->Release();
  }
  return refs;
}

// Called when either counter drops; the one that reaches zero second deletes. With one reference
// and one binding, Release leaves the texture alive and the later unbinding destroys it.
void FakeTexture::DestroyWhenUnused() {
  if (refs_ != 0 || bindings_ != 0) return;
  --g_fake_world->live_textures;
  if (surface_.pool_ == D3DPOOL_DEFAULT) --g_fake_world->live_default_pool_textures;
  delete this;
}

FakeDevice::FakeDevice(FakeDirect3D* direct3d, UINT width, UINT height) : direct3d_(direct3d) {
  direct3d_->AddRef();
  // No container and no padding: a width of 800 gives a pitch of 3200 bytes.
  back_buffer_ = new FakeSurface(this, nullptr, width, height, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET,
                                 D3DPOOL_DEFAULT, 0);
  current_target_ = back_buffer_;
  g_fake_world->device = this;
  g_fake_world->render_target = back_buffer_;
  g_fake_world->viewport = {0, 0, width, height, 0.0f, 1.0f};
}

ULONG FakeDevice::Release() {
  const ULONG refs = --refs_;
  if (refs != 0) return refs;
  refs_ = 1;  // unbinding below may release resources that would count us down again
  // Goes through SetTexture so that bindings are given up properly, which also adds eight
  // "SetTexture" entries to the recorded calls.
  for (int stage = 0; stage < 8; ++stage) SetTexture(stage, nullptr);
  // Drops the binding of a texture used as target. It needs the back buffer, so it must run before
  // the delete below.
  UseTarget(back_buffer_);
  refs_ = 0;
  delete back_buffer_;
  if (g_fake_world->device == this) g_fake_world->device = nullptr;
  g_fake_world->render_target = nullptr;
  // Saved because the member is gone after the delete. The parent is released last, as this may
  // destroy it too.
  FakeDirect3D* direct3d = direct3d_;
  delete this;
  direct3d->Release();
  return 0;
}

// Binds the new target before unbinding the old, so that setting the same texture again cannot
// destroy it. The viewport becomes the whole target: switching to a 128 x 128 texture gives 0, 0,
// 128, 128.
void FakeDevice::UseTarget(FakeSurface* target) {
  FakeSurface* previous = current_target_;
  if (target->container_) target->container_->Bind();
  current_target_ = target;
  W().render_target = target;
  W().viewport = {0, 0, target->width_, target->height_, 0.0f, 1.0f};
  if (previous->container_) previous->container_->Unbind();
}

HRESULT FakeDevice::SetRenderTarget(IDirect3DSurface8* target, IDirect3DSurface8* depth) {
  W().calls.push_back("SetRenderTarget");
  // Recorded before the target is checked, so it changes even when only the depth surface differs
  // or the target is refused.
  W().depth_attached = depth != nullptr;
  if (!target) return D3D_OK;  // keeps the current target
  FakeSurface* surface = static_cast<FakeSurface*>(target);
  if (!(surface->usage_ & D3DUSAGE_RENDERTARGET)) return D3DERR_INVALIDCALL;
  UseTarget(surface);
  return D3D_OK;
}

HRESULT FakeDevice::SetViewport(const D3DVIEWPORT8* viewport) {
  W().calls.push_back("SetViewport");
  if (FAILED(W().script.set_viewport)) return W().script.set_viewport;
  // The far edges may touch the target's but not pass them: at a width of 800, X 700 with Width
  // 100 fits and X 701 does not. A refused viewport leaves the old one in force.
  if (viewport->Width == 0 || viewport->Height == 0 || viewport->X + viewport->Width > TargetWidth() ||
      viewport->Y + viewport->Height > TargetHeight()) {
    return D3DERR_INVALIDCALL;
  }
  W().viewport = *viewport;
  return D3D_OK;
}

// Works in stages: scripted failures, then the check for surviving resources, then new state. A
// refusal at either check leaves the back buffer and the recorded state alone.
HRESULT FakeDevice::Reset(D3DPRESENT_PARAMETERS* pp) {
  FakeWorld& w = W();
  w.calls.push_back("Reset");
  ++w.resets;
  // Counts down: with 2 set, two resets report a lost device and the third goes on.
  if (w.script.reset_failures > 0) {
    --w.script.reset_failures;
    return D3DERR_DEVICELOST;
  }
  // As Direct3D 8 does: no default-pool resource may survive, nor a reference to the back buffer.
  if (w.live_default_pool_textures > 0 || back_buffer_->own_refs_ > 0) return D3DERR_INVALIDCALL;
  // Textures outside the default pool may survive a reset but lose their bindings; those without
  // references are destroyed here.
  for (int stage = 0; stage < 8; ++stage) SetTexture(stage, nullptr);
  // Afterwards a state reads as absent or 0, not as a Direct3D default, until it is sent again.
  w.render_states.clear();
  for (auto& stage : w.stage_states) stage.clear();
  const UINT width = pp->Windowed ? w.script.back_buffer_width : pp->BackBufferWidth;
  const UINT height = pp->Windowed ? w.script.back_buffer_height : pp->BackBufferHeight;
  // Nobody else holds it: the check above found no outside references.
  delete back_buffer_;
  back_buffer_ = new FakeSurface(this, nullptr, width, height, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET,
                                 D3DPOOL_DEFAULT, 0);
  // No unbinding is needed. A texture target would have to be in the default pool, and the check
  // above found no such texture alive.
  current_target_ = back_buffer_;
  w.render_target = back_buffer_;
  w.depth_attached = true;
  w.viewport = {0, 0, width, height, 0.0f, 1.0f};
  // A successful reset ends the scripted loss, so the device answers normally until the test sets
  // a failure again.
  w.script.cooperative_level = D3D_OK;
  w.script.present = D3D_OK;
  w.script.begin_scene = D3D_OK;
  return D3D_OK;
}

IDirect3D8* WINAPI FakeDirect3DCreate8(UINT sdk_version) {
  // A wrong SDK version gives null, as does a missing world; neither counts as a created object.
  if (!g_fake_world || sdk_version != D3D_SDK_VERSION) return nullptr;
  FakeDirect3D* direct3d = new FakeDirect3D();
  g_fake_world->direct3d = direct3d;
  return direct3d;
}

// Row y starts at y * pitch, not y * 4 * width. The pointer is valid while the texture lives, and
// no lock is needed.
const uint8_t* FakeTextureMemory(IDirect3DBaseTexture8* texture, int* pitch) {
  FakeTexture* fake = static_cast<FakeTexture*>(texture);
  *pitch = fake->surface_.pitch_;
  return fake->surface_.memory_.data();
}

D3DSURFACE_DESC FakeTextureDesc(IDirect3DBaseTexture8* texture) {
  D3DSURFACE_DESC desc;
  static_cast<FakeTexture*>(texture)->surface_.GetDesc(&desc);
  return desc;
}

// Release returns the count after undoing the AddRef, which is the count before the call. The
// object must still be alive, and bindings are not included.
ULONG FakeRefCount(IUnknown* object) {
  object->AddRef();
  return object->Release();
}

}  // namespace gfx_test
