// RendImpD3D8: the render implementation on Direct3D 8. One object per loaded plug-in holds the
// device, its presentation parameters, the drawing state (quad batch, texture stage cache) and the
// settings the host gives it. Every operation runs on the host's main thread.
#pragma once

#include <windows.h>
#include <d3d8.h>

#include "kalde/kalde.h"
#include "gfx_d3d8/display_modes.h"

namespace gfx_d3d8 {

// Direct3DCreate8 as exported by d3d8.dll.
typedef IDirect3D8*(WINAPI* Direct3DCreate8Fn)(UINT sdk_version);

// Loads d3d8.dll on first use and calls its Direct3DCreate8; null when the system has none.
IDirect3D8* WINAPI CreateSystemDirect3D8(UINT sdk_version);

// A block's texture once its upload finished; null before that or without one.
inline IDirect3DTexture8* TextureOf(const BitmapHardwareData& hw) {
  return hw.ready ? static_cast<IDirect3DTexture8*>(hw.texture) : nullptr;
}
inline IDirect3DTexture8* TextureOf(const Bitmap* bitmap) { return bitmap ? TextureOf(bitmap->hw) : nullptr; }

constexpr int kBatchQuads = 64;
constexpr int kTextureStages = 8;

class RendImpD3D8 final : public RendImp {
 public:
  // `create_direct3d` makes the Direct3D object; the plug-in passes CreateSystemDirect3D8.
  explicit RendImpD3D8(Direct3DCreate8Fn create_direct3d);

  bool IsSupported() override;
  bool IsThreadSafe() override;
  const char* GetName() override;
  bool IsResolutionSupported(int32_t width, int32_t height) override;
  int32_t GetPixelOrder() override;
  bool Init(KdTable* kd, EngineCore* core, ProgramParameters* parameters) override;
  bool ChangeDisplayMode(int32_t width, int32_t height, bool windowed) override;
  void Shutdown() override;
  void SetActive(bool active) override;
  bool SetRenderTarget(Bitmap* target) override;
  bool Reserved10(void* unused) override;
  bool CreateRenderTarget(Bitmap* bitmap) override;
  bool UploadBitmap(Bitmap* bitmap) override;
  void ReleaseHardwareData(BitmapHardwareData* hw) override;
  bool PrepareShader(Shader* shader) override;
  void ReleaseShader(Shader* shader) override;
  void SetShader(Shader* shader) override;
  void SetShaderParameter(Shader* shader, int32_t index, const void* value32) override;
  void SetShaderTexture(int32_t stage, Bitmap* bitmap) override;
  void DrawShaderQuad(Bitmap* bitmap, const RenderVertex* quad) override;
  void BeginFrame(int32_t eye) override;
  void EndFrame() override;
  void Flush() override;
  void Clear(float red, float green, float blue) override;
  void ClearDepth(float depth) override;
  void SetTransform(const float* matrix16) override;
  bool SetClipRect(int32_t x, int32_t y, int32_t width, int32_t height) override;
  void SetBlendMode(int32_t mode) override;
  void SetFilterMode(int32_t mode) override;
  void DrawQuad(Bitmap* bitmap, const RenderVertex* quad) override;
  void DrawColorQuad(const RenderVertex* quad) override;
  void DrawLine(float x1, float y1, float x2, float y2) override;
  bool SetEngineInterface(KdTable* kd) override;
  const char* ExtensionCall(const char* name, const char* parameter) override;
  void Reserved34() override;
  void Reserved35() override;
  void SetPerspective(float near_plane, float eye_depth, float far_plane) override;
  void DrawIndexedTriangles(Bitmap* bitmap, const RenderVertex* vertices, int32_t vertex_count,
                            const uint16_t* indices, int32_t index_count) override;
  void SetRenderStateb(int32_t id, bool value) override;
  void SetRenderStatef(int32_t id, float value) override;
  void SetRenderStatei(int32_t id, int32_t value) override;
  void ResetRenderStates() override;
  void ResetViewport() override;
  void ApplyShaderConstants(Shader* shader) override;

 private:
  // Messages go through the host's log; nothing is printed before the first Init.
  template <typename... Args>
  void Print(const char* format, Args... args) const {
    if (kd_ && kd_->Print) kd_->Print(format, args...);
  }
  template <typename... Args>
  void PrintEx(int32_t level, const char* format, Args... args) const {
    if (kd_ && kd_->PrintEx) kd_->PrintEx(level, format, args...);
  }
  template <typename... Args>
  void PrintPopup(int32_t level, const char* format, Args... args) const {
    if (kd_ && kd_->PrintPopup) kd_->PrintPopup(level, format, args...);
  }

  bool EnsureDirect3D();
  // Passes an event to the program's OnEvent; 0 when there is none.
  int32_t SendEvent(const ProgramEvent& event) const;
  // The back-buffer size the host sees (the core's screen record), or the parameters' size.
  int32_t BackBufferWidth() const;
  int32_t BackBufferHeight() const;
  // Size of what is drawn into: the current render target's texture, or the back buffer.
  int32_t TargetWidth() const;
  int32_t TargetHeight() const;
  // Projection for the whole current target: the render target's texture or the back buffer.
  void SetTargetProjection();
  void SetProjection(float width, float height, float origin_x, float origin_y);
  void ForgetDrawingState();
  // Releases the object and logs the reference count it leaves unless that is 0.
  void ReleaseReporting(IUnknown* object, const char* what) const;
  void ReleaseDevice();
  void RecoverLostDevice();
  bool UseBackBuffer();
  bool HeldTextureFits(const BitmapHardwareData& hw, int32_t width, int32_t height, bool render_target) const;
  void ReleaseBlockTexture(BitmapHardwareData* hw, const char* name);
  const char* NameOfTexture(const void* texture) const;
  void BindStageTexture(int32_t stage, IDirect3DBaseTexture8* texture);
  void AddQuad(const RenderVertex* quad);
  bool IsDrawingPossible() const { return device_ok_ && device_ && !clip_empty_; }
  // The "Screenshot" extension call: remembers the disk path and answers it.
  const char* RequestScreenshot(const char* disk_path);
  // Writes the finished frame as PNG when a screenshot waits; called just before presenting.
  void SaveRequestedScreenshot();

  // Module state.
  Direct3DCreate8Fn create_direct3d_;
  IDirect3D8* d3d_ = nullptr;
  IDirect3DDevice8* device_ = nullptr;
  bool device_ok_ = false;
  KdTable* kd_ = nullptr;
  EngineCore* core_ = nullptr;
  ProgramParameters* parameters_ = nullptr;
  ModeList mode_list_;

  // Object fields.
  HWND window_ = nullptr;
  IDirect3DSurface8* back_buffer_ = nullptr;
  Bitmap* current_target_ = nullptr;
  D3DPRESENT_PARAMETERS presentation_ = {};
  float near_plane_ = 0.0f;
  float far_plane_ = 1.0f;
  float eye_depth_ = 0.5f;
  bool depth_test_ = false;
  bool depth_write_ = false;
  D3DMATRIX world_ = {};
  // A clip rectangle with no area: nothing may be drawn or cleared until the next clip or viewport
  // reset. The device keeps the previous viewport meanwhile, so the flag alone stops the writes.
  bool clip_empty_ = false;

  // Drawing state: quads wait here until the texture changes, the batch is full or a flush.
  RenderVertex batch_[kBatchQuads * KD_QUAD_VERTEX_COUNT] = {};
  int32_t batch_count_ = 0;
  IDirect3DBaseTexture8* stage_textures_[kTextureStages] = {};

  char screenshot_path_[MAX_PATH] = {};
  bool screenshot_pending_ = false;
};

// The plug-in's single object (also what KALDE_RendImp_GetInterface returns).
RendImp* GetPluginRendImp();

}  // namespace gfx_d3d8
